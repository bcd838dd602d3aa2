#pragma once

// The read-only inspection that decides, before the library database is opened for use, whether
// a release upgrade is due. It never creates, migrates, repairs or deletes anything, beside the
// library either: it reads file metadata and opens the database through a file layer that
// writes nothing (not even the write-ahead log's index), reading an existing log's committed
// transactions into private memory. A library refused with its write-ahead log but sound
// without it is refused with a sentence that names the log as the cause.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "library/database/payload_validators.hpp"
#include "library/database/sqlite.hpp"

namespace varnel::app::startup::upgrade {

struct UpgradePlan {
  std::string source_lineage;
  std::int64_t source_version = 0;
  std::string target_lineage;
  std::int64_t target_version = 0;
  bool operator==(const UpgradePlan&) const = default;
};
constexpr auto json_record(json::Tag<UpgradePlan>) {
  using R = UpgradePlan;
  return json::record<R>("UpgradePlan",
                         json::required("sourceLineage", &R::source_lineage),
                         json::required("sourceVersion", &R::source_version),
                         json::required("targetLineage", &R::target_lineage),
                         json::required("targetVersion", &R::target_version));
}

// A library that must not be touched; the message is shown to the learner.
struct Refusal {
  std::string message;
  bool operator==(const Refusal&) const = default;
};

// No upgrade (monostate: a fresh library or one at the current release), a plan, or a refusal.
using Outcome = std::variant<std::monostate, UpgradePlan, Refusal>;

// Inspects the library database file ("library.sqlite3") and what lies beside it; a library
// that needs an upgrade is validated with the installed payload checks.
Outcome inspect(const std::filesystem::path& database_file,
                const library::release::PayloadValidators& payloads);

// SQLite's integrity check, then the foreign-key check, on an open read-only connection. The
// error is the refusal message.
Expected<void, std::string> verify_integrity(library::sqlite::Connection& connection);

}  // namespace varnel::app::startup::upgrade
