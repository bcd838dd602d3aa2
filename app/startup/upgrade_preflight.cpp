#include "app/startup/upgrade_preflight.hpp"

#include <sqlite3.h>

#include <array>
#include <system_error>

#include "library/database/database.hpp"
#include "library/database/release_scripts.hpp"

namespace varnel::app::startup::upgrade {
namespace {

namespace fs = std::filesystem;
using library::sqlite::Connection;

enum class Entry { kAbsent, kRegularFile, kOther };

// Reads an entry's own metadata, without following a symbolic link.
Expected<Entry, std::error_code> entry_kind(const fs::path& path) {
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory) return Entry::kAbsent;
    return unexpected(error);
  }
  if (!fs::exists(status)) return Entry::kAbsent;
  return fs::is_regular_file(status) ? Entry::kRegularFile : Entry::kOther;
}

// The first column of the first row; no row is a failure with the database's "no row" text.
template <class T>
Expected<T, std::string> first_value(Connection& connection, const char* sql) {
  auto statement = connection.prepare(sql);
  if (!statement) return unexpected(statement.error().message);
  auto row = statement->step();
  if (!row) return unexpected(row.error().message);
  if (!*row) return unexpected(std::string("the query returned no row"));
  if constexpr (std::is_same_v<T, std::string>) {
    auto text = statement->text(0);
    if (!text) return unexpected(text.error().message);
    return std::move(*text);
  } else {
    auto value = statement->integer(0);
    if (!value) return unexpected(value.error().message);
    return static_cast<T>(*value);
  }
}

}  // namespace

json::Value UpgradePlan::to_json() const {
  json::Value out = json::Value::object();
  out["sourceLineage"] = source_lineage;
  out["sourceVersion"] = source_version;
  out["targetLineage"] = target_lineage;
  out["targetVersion"] = target_version;
  return out;
}

Expected<void, std::string> verify_integrity(Connection& connection) {
  auto integrity = first_value<std::string>(connection, "PRAGMA integrity_check");
  if (!integrity) {
    return unexpected("Could not verify the pre-upgrade library: " + integrity.error());
  }
  if (*integrity != "ok") {
    return unexpected(std::string("The pre-upgrade library failed SQLite integrity validation."));
  }
  auto violation = first_value<std::int64_t>(
      connection, "SELECT EXISTS(SELECT 1 FROM pragma_foreign_key_check)");
  if (!violation) {
    return unexpected("Could not verify the pre-upgrade relationships: " + violation.error());
  }
  if (*violation != 0) {
    return unexpected(std::string("The pre-upgrade library contains an invalid relationship."));
  }
  return {};
}

Outcome inspect(const fs::path& database_file) {
  bool journal_present = false;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    fs::path journal = database_file;
    journal += suffix;
    auto kind = entry_kind(journal);
    if (!kind) return Refusal{"Could not inspect library journals: " + kind.error().message()};
    if (*kind == Entry::kOther) {
      return Refusal{"Library journals must be regular files, not symbolic links."};
    }
    journal_present = journal_present || *kind == Entry::kRegularFile;
  }

  auto database = entry_kind(database_file);
  if (!database) return Refusal{"Could not inspect the library: " + database.error().message()};
  if (*database == Entry::kAbsent) {
    if (journal_present) {
      return Refusal{"The library database is missing but its journal exists. Preserve the "
                     "recovery files."};
    }
    return std::monostate{};
  }
  if (*database == Entry::kOther) {
    return Refusal{"A library database must be a regular file, not a symbolic link."};
  }

  auto connection = Connection::open(database_file.string(), SQLITE_OPEN_READONLY);
  if (!connection) {
    return Refusal{"Could not inspect the library read-only: " + connection.error().message};
  }
  // The file is read as untrusted input, like every library file.
  if (auto hardened = connection->harden_for_untrusted_file(); !hardened) {
    return Refusal{"Could not inspect the library read-only: " + hardened.error().message};
  }
  // The connection closes when this function returns, whatever the outcome.
  auto version = first_value<std::int64_t>(*connection, "PRAGMA user_version");
  if (!version) return Refusal{version.error()};
  // Only a plain table is read by name: a view of that name could run a query that never ends.
  auto has_metadata = library::is_plain_table(*connection, "schema_metadata");
  if (!has_metadata) return Refusal{has_metadata.error()};

  if (!*has_metadata) {
    auto objects = first_value<std::int64_t>(
        *connection, "SELECT COUNT(*) FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!objects) return Refusal{objects.error()};
    if (*objects > 0) {
      return Refusal{"PRE_PUBLIC_DATABASE_REQUIRES_RESET: This library requires explicit "
                     "pre-public recovery. No upgrade was attempted."};
    }
    if (*version != 0) return Refusal{"An empty library has an unsupported schema version."};
    return std::monostate{};
  }

  std::optional<std::string> lineage;
  {
    auto statement =
        connection->prepare("SELECT value FROM schema_metadata WHERE key = 'schema_lineage'");
    if (!statement) return Refusal{statement.error().message};
    auto row = statement->step();
    if (!row) return Refusal{row.error().message};
    if (*row) {
      auto text = statement->text(0);
      if (!text) return Refusal{text.error().message};
      lineage = std::move(*text);
    }
  }
  if (lineage == library::release::kReleaseLineage &&
      *version == library::release::kReleaseSchemaVersion) {
    return std::monostate{};
  }

  auto identity = library::schema_identity(*connection);
  if (!identity) return Refusal{identity.error().message};
  if (auto verified = verify_integrity(*connection); !verified) return Refusal{verified.error()};
  return UpgradePlan{identity->lineage, identity->version,
                     std::string(library::release::kReleaseLineage),
                     library::release::kReleaseSchemaVersion};
}

}  // namespace varnel::app::startup::upgrade
