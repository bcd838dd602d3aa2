#pragma once

// Data repairs: one-time corrections of stored learner data in a library of the public lineage,
// recorded in the repair ledger (table data_repairs) so that each runs exactly once per library.
//
// Each repair has a contract, a text that says what it does, and the SHA-256 of that text as its
// checksum. A ledger row must carry this build's name and checksum for its version; a row this
// build does not know refuses the library rather than being rewritten. Each repair runs in its
// own immediate transaction together with its ledger row, and every update repeats its guard
// (the old digest, the expected title), so a repair is stored whole or not at all.
//
// Release libraries never run repairs (their ledger is empty); the public path of opening and the
// public checks of backups use these operations. All failures are complete sentences.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/foundation/clock.hpp"
#include "library/database/sqlite.hpp"
#include "library/database/step_result.hpp"

namespace varnel::library::data_repairs {

// Runs inside the open repair transaction and returns the number of records it changed.
using RepairOperation = StepResult<std::int64_t> (*)(sqlite::Connection&, const Clock&);

struct RepairDefinition {
  std::int64_t version;
  std::string_view name;
  // The public schema version from which every table the repair reads exists.
  std::int64_t applies_from;
  std::string_view contract;
  // Lowercase hexadecimal SHA-256 of the contract's bytes.
  std::string_view checksum;
  RepairOperation operation;
};

// The repairs of this build, in version order.
std::span<const RepairDefinition> definitions();

struct RecordedRepair {
  std::string name;
  std::string checksum;

  bool operator==(const RecordedRepair&) const = default;
};

// Succeeds when the table data_repairs exists.
StepResult<void> ensure_ledger_exists(sqlite::Connection& connection);

// Succeeds when the definition's checksum is the SHA-256 of its contract.
StepResult<void> verify_repair_definition(const RepairDefinition& definition);

// Succeeds when the ledger exists, every definition is consistent and every ledger row is one of
// this build's repairs with the same name and checksum. Reads only; no repair has to be recorded.
StepResult<void> verify_repair_ledger(sqlite::Connection& connection);

// Runs, each in its own transaction with its ledger row, every repair that applies at the given
// public schema version and is not recorded yet. Repairs committed before a failure stay.
StepResult<void> apply_required_repairs(sqlite::Connection& connection,
                                        std::int64_t public_schema_version,
                                        const Clock& clock);

// The recorded name and checksum of a version, or nullopt when it has no row.
StepResult<std::optional<RecordedRepair>> recorded_repair(sqlite::Connection& connection,
                                                          std::int64_t version);

// The three repairs, each given the open repair transaction.
StepResult<std::int64_t> repair_canonical_semantic_chunk_hashes(sqlite::Connection& connection,
                                                                const Clock& clock);
StepResult<std::int64_t> repair_canonical_block_hashes(sqlite::Connection& connection,
                                                       const Clock& clock);
StepResult<std::int64_t> repair_document_artifact_user_edits(sqlite::Connection& connection,
                                                             const Clock& clock);

// The canonical identity of a stored source locator, which the chunk digest starts with:
// "{kind}:{units}|time={start-end or none}|assets={ids}", lists in their stored order. The
// failure text describes what the stored JSON lacks.
StepResult<std::string> locator_stable_identity(std::string_view locator_json);

}  // namespace varnel::library::data_repairs
