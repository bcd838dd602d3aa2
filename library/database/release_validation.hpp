#pragma once

// Proof, before anything is written and after every migration, that a release library is one
// this build knows: lineage, version, a ledger equal row for row to the build's scripts, no
// legacy repairs, every object a release migration touched exactly as the scripts make it at
// the library's version, no object the scripts do not make, and stored payloads that their
// owners accept. Reads only; every refusal leaves the database as it was.
//
// The expected objects come from the build's own scripts, computed once per script set
// (ReleaseScripts::expected_objects and expected_delta); a validation only reads the library.

#include <cstdint>
#include <string_view>

#include "library/database/payload_validators.hpp"
#include "library/database/release_scripts.hpp"
#include "library/database/sqlite.hpp"
#include "library/database/step_result.hpp"

namespace varnel::library::release {

// The release version (1 to scripts.current_version()) of a library that passes every check,
// the installed payload checks included.
StepResult<std::int64_t> validate_supported_input(sqlite::Connection& connection,
                                                  const ReleaseScripts& scripts,
                                                  const PayloadValidators& payloads);

// The same, requiring the current version.
StepResult<void> validate_input(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                const PayloadValidators& payloads);

// The same, requiring version 1 (a freshly stamped baseline).
StepResult<void> validate_baseline_input(sqlite::Connection& connection,
                                         const ReleaseScripts& scripts,
                                         const PayloadValidators& payloads);

// The receipt table of "save selection as deck" (migration 2) at version current: absent at
// version 1, otherwise exactly as migration 2 creates it, followed by the installed check of
// its stored receipts. SQLite failures are returned as SQLite's own text.
StepResult<void> validate_selection_receipt_schema(sqlite::Connection& connection,
                                                   const ReleaseScripts& scripts,
                                                   std::int64_t current,
                                                   const PayloadValidators& payloads);

// A table that migration `migration` adds and nothing changes later: absent below that version,
// otherwise with the CREATE TABLE text the migration gives it. label names it in failure texts.
StepResult<void> validate_additive_table(sqlite::Connection& connection,
                                         const ReleaseScripts& scripts, std::int64_t current,
                                         std::int64_t migration, std::string_view table,
                                         std::string_view label);

namespace deck_merge {
// The deck-merge receipt table (migration 3) and, from version 3, its stored receipts.
StepResult<void> validate_schema(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                 std::int64_t current, const PayloadValidators& payloads);
}  // namespace deck_merge

// Every object of the library (baseline objects included) equals what the scripts make at
// version current, and nothing else exists: a file from elsewhere cannot bring a trigger, view
// or index of its own into the transactions of this build.
StepResult<void> validate_whole_schema(sqlite::Connection& connection,
                                       const ReleaseScripts& scripts, std::int64_t current);

}  // namespace varnel::library::release
