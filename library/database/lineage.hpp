#pragma once

// Which schema lineage a library file belongs to, and the integrity check run after every
// schema change. Both only read.

#include <cstdint>
#include <string>
#include <string_view>

#include "library/database/sqlite.hpp"
#include "library/database/step_result.hpp"

namespace varnel::library {

inline constexpr std::string_view kPublicLineage = "varnel-public-v1";

enum class LineageKind { kEmpty, kPrePublic, kPublic, kRelease, kUnsupported };

struct DatabaseLineage {
  LineageKind kind = LineageKind::kEmpty;
  // For kUnsupported: the stored lineage value, or "missing" when schema_metadata holds none.
  std::string text;

  bool operator==(const DatabaseLineage&) const = default;
};

// Classifies a file by its schema_metadata table (or the lack of one).
StepResult<DatabaseLineage> inspect_lineage(sqlite::Connection& connection);

// Whether the file holds a plain table of this name: not a view, not a virtual table. Reading a
// plain table runs nothing the file brings, while a view or a virtual table under the same name
// could run anything (a recursive query that never ends), so a table is read by name only once
// this holds, until the whole schema has been compared with the release's.
StepResult<bool> is_plain_table(sqlite::Connection& connection, std::string_view name);

// The first foreign-key violation, then SQLite's integrity_check.
StepResult<void> verify_integrity(sqlite::Connection& connection);

// The 64-bit user_version, or "Could not read SQLite user_version: {error}".
StepResult<std::int64_t> read_user_version(sqlite::Connection& connection);

}  // namespace varnel::library
