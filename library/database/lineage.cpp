#include "library/database/lineage.hpp"

#include "library/database/release_scripts.hpp"

namespace varnel::library {

using sqlite::or_sentence;

StepResult<bool> is_plain_table(sqlite::Connection& connection, std::string_view name) {
  // SQLite stores a table's text as "CREATE TABLE ..." and a virtual table's as "CREATE VIRTUAL
  // TABLE ..."; the text, not the type column, decides what SQLite builds from a row.
  const auto exists = VARNEL_TRY(or_sentence(
      "", connection.query_one<bool>("SELECT EXISTS(SELECT 1 FROM sqlite_schema WHERE type = "
                                     "'table' AND name = ?1 AND sql LIKE 'CREATE TABLE %')",
                                     name)));
  return exists.value_or(false);
}

StepResult<DatabaseLineage> inspect_lineage(sqlite::Connection& connection) {
  auto has_metadata = is_plain_table(connection, "schema_metadata");
  if (!has_metadata) {
    return unexpected("Could not inspect the schema lineage table: " + has_metadata.error());
  }

  if (*has_metadata) {
    auto value = VARNEL_TRY(or_sentence(
        "Could not read the schema lineage: ",
        connection.query_one<std::string>(
            "SELECT value FROM schema_metadata WHERE key = 'schema_lineage'")));
    if (!value) return DatabaseLineage{LineageKind::kUnsupported, "missing"};
    if (*value == kPublicLineage) return DatabaseLineage{LineageKind::kPublic, {}};
    if (*value == release::kReleaseLineage) return DatabaseLineage{LineageKind::kRelease, {}};
    return DatabaseLineage{LineageKind::kUnsupported, std::move(*value)};
  }

  // In LIKE "_" matches any character: only names beginning "sqlite_" are SQLite's own.
  const auto count = VARNEL_TRY(or_sentence(
      "Could not inspect database contents: ",
      connection.query_one<std::int64_t>(
          "SELECT COUNT(*) FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")));
  return DatabaseLineage{count.value_or(0) > 0 ? LineageKind::kPrePublic : LineageKind::kEmpty, {}};
}

StepResult<void> verify_integrity(sqlite::Connection& connection) {
  const auto violation = VARNEL_TRY(or_sentence(
      "Could not run SQLite foreign-key validation: ",
      connection.query_one<std::string, std::optional<std::int64_t>>(
          "SELECT [table], rowid FROM pragma_foreign_key_check LIMIT 1")));
  if (violation) {
    // A WITHOUT ROWID table reports its violations without a row id.
    const auto& [table, rowid] = *violation;
    return unexpected("The migrated database contains an invalid foreign-key reference in table " +
                      table + " at row " + (rowid ? std::to_string(*rowid) : "NULL") + ".");
  }

  constexpr std::string_view kPrefix = "Could not run SQLite integrity_check: ";
  const auto first =
      VARNEL_TRY(or_sentence(kPrefix, connection.query_one<std::string>("PRAGMA integrity_check")));
  if (!first) return unexpected(std::string(kPrefix) + "no result row");
  if (*first != "ok") return unexpected("SQLite integrity_check failed: " + *first);
  return {};
}

StepResult<std::int64_t> read_user_version(sqlite::Connection& connection) {
  return or_sentence("Could not read SQLite user_version: ", connection.user_version());
}

}  // namespace varnel::library
