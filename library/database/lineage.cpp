#include "library/database/lineage.hpp"

#include "library/database/release_scripts.hpp"

namespace varnel::library {

namespace {

std::string with_error(std::string_view sentence, const sqlite::Error& error) {
  std::string text(sentence);
  text += error.message;
  return text;
}

}  // namespace

StepResult<bool> is_plain_table(sqlite::Connection& connection, std::string_view name) {
  // SQLite stores a table's text as "CREATE TABLE ..." and a virtual table's as "CREATE VIRTUAL
  // TABLE ..."; the text, not the type column, decides what SQLite builds from a row.
  auto statement = connection.prepare(
      "SELECT EXISTS(SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 "
      "AND sql LIKE 'CREATE TABLE %')");
  if (!statement) return unexpected(statement.error().message);
  if (auto bound = statement->bind(1, name); !bound) return unexpected(bound.error().message);
  auto row = statement->step();
  if (!row) return unexpected(row.error().message);
  auto exists = statement->integer(0);
  if (!exists) return unexpected(exists.error().message);
  return *exists != 0;
}

StepResult<DatabaseLineage> inspect_lineage(sqlite::Connection& connection) {
  auto has_metadata = is_plain_table(connection, "schema_metadata");
  if (!has_metadata) {
    return unexpected("Could not inspect the schema lineage table: " + has_metadata.error());
  }

  if (*has_metadata) {
    constexpr std::string_view kPrefix = "Could not read the schema lineage: ";
    auto statement =
        connection.prepare("SELECT value FROM schema_metadata WHERE key = 'schema_lineage'");
    if (!statement) return unexpected(with_error(kPrefix, statement.error()));
    auto row = statement->step();
    if (!row) return unexpected(with_error(kPrefix, row.error()));
    if (!*row) return DatabaseLineage{LineageKind::kUnsupported, "missing"};
    auto value = statement->text(0);
    if (!value) return unexpected(with_error(kPrefix, value.error()));
    if (*value == kPublicLineage) return DatabaseLineage{LineageKind::kPublic, {}};
    if (*value == release::kReleaseLineage) return DatabaseLineage{LineageKind::kRelease, {}};
    return DatabaseLineage{LineageKind::kUnsupported, std::move(*value)};
  }

  constexpr std::string_view kPrefix = "Could not inspect database contents: ";
  // In LIKE "_" matches any character: only names beginning "sqlite_" are SQLite's own.
  auto statement = connection.prepare(
      "SELECT COUNT(*) FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  if (!statement) return unexpected(with_error(kPrefix, statement.error()));
  auto row = statement->step();
  if (!row) return unexpected(with_error(kPrefix, row.error()));
  auto count = statement->integer(0);
  if (!count) return unexpected(with_error(kPrefix, count.error()));
  return DatabaseLineage{*count > 0 ? LineageKind::kPrePublic : LineageKind::kEmpty, {}};
}

StepResult<void> verify_integrity(sqlite::Connection& connection) {
  {
    constexpr std::string_view kPrefix = "Could not run SQLite foreign-key validation: ";
    auto statement =
        connection.prepare("SELECT [table], rowid FROM pragma_foreign_key_check LIMIT 1");
    if (!statement) return unexpected(with_error(kPrefix, statement.error()));
    auto row = statement->step();
    if (!row) return unexpected(with_error(kPrefix, row.error()));
    if (*row) {
      auto table = statement->text(0);
      if (!table) return unexpected(with_error(kPrefix, table.error()));
      // A WITHOUT ROWID table reports its violations without a row id.
      auto rowid = statement->optional_integer(1);
      if (!rowid) return unexpected(with_error(kPrefix, rowid.error()));
      return unexpected("The migrated database contains an invalid foreign-key reference in table " +
                        *table + " at row " + (*rowid ? std::to_string(**rowid) : "NULL") + ".");
    }
  }

  constexpr std::string_view kPrefix = "Could not run SQLite integrity_check: ";
  auto statement = connection.prepare("PRAGMA integrity_check");
  if (!statement) return unexpected(with_error(kPrefix, statement.error()));
  auto row = statement->step();
  if (!row) return unexpected(with_error(kPrefix, row.error()));
  if (!*row) return unexpected(std::string(kPrefix) + "no result row");
  auto first = statement->text(0);
  if (!first) return unexpected(with_error(kPrefix, first.error()));
  if (*first != "ok") return unexpected("SQLite integrity_check failed: " + *first);
  return {};
}

StepResult<std::int64_t> read_user_version(sqlite::Connection& connection) {
  auto version = connection.user_version();
  if (!version) return unexpected(with_error("Could not read SQLite user_version: ", version.error()));
  return *version;
}

}  // namespace varnel::library
