#include "app/startup/upgrade_preflight.hpp"

#include <sqlite3.h>

#include <utility>
#include <system_error>

#include "library/database/database.hpp"
#include "library/database/release_scripts.hpp"

namespace varnel::app::startup::upgrade {
namespace {

namespace fs = std::filesystem;
using library::sqlite::Connection;

enum class EntryKind { kAbsent, kRegularFile, kOther };

struct Entry {
  EntryKind kind = EntryKind::kAbsent;
  std::uintmax_t size = 0;  // of a regular file
};

// Reads an entry's own metadata, without following a symbolic link.
Expected<Entry, std::error_code> entry_of(const fs::path& path) {
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory) return Entry{};
    return unexpected(error);
  }
  if (!fs::exists(status)) return Entry{};
  if (!fs::is_regular_file(status)) return Entry{EntryKind::kOther, 0};
  const auto size = fs::file_size(path, error);
  if (error) return unexpected(error);
  return Entry{EntryKind::kRegularFile, size};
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

namespace {

// Inspects the database file, with its log and journal or as the file alone; nothing on disk is
// created or changed either way.
Outcome inspect_file(const fs::path& database_file, bool with_log,
                     const library::release::PayloadValidators& payloads) {
  auto connection = Connection::open_untouched(database_file, with_log);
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

  auto identity = library::schema_identity(*connection, payloads);
  if (!identity) return Refusal{identity.error().message};
  if (auto verified = verify_integrity(*connection); !verified) return Refusal{verified.error()};
  return UpgradePlan{identity->lineage, identity->version,
                     std::string(library::release::kReleaseLineage),
                     library::release::kReleaseSchemaVersion};
}

}  // namespace

Outcome inspect(const fs::path& database_file, const library::release::PayloadValidators& payloads) {
  Entry log;      // "-wal"
  Entry index;    // "-shm"
  Entry journal;  // "-journal"
  const std::pair<const char*, Entry*> beside[] = {{"-wal", &log}, {"-shm", &index}, {"-journal", &journal}};
  for (const auto& [suffix, entry] : beside) {
    fs::path path = database_file;
    path += suffix;
    auto found = entry_of(path);
    if (!found) return Refusal{"Could not inspect library journals: " + found.error().message()};
    if (found->kind == EntryKind::kOther) {
      return Refusal{"Library journals must be regular files, not symbolic links."};
    }
    *entry = *found;
  }
  const bool journal_present = log.kind == EntryKind::kRegularFile ||
                               index.kind == EntryKind::kRegularFile ||
                               journal.kind == EntryKind::kRegularFile;

  auto database = entry_of(database_file);
  if (!database) return Refusal{"Could not inspect the library: " + database.error().message()};
  if (database->kind == EntryKind::kAbsent) {
    if (journal_present) {
      return Refusal{"The library database is missing but its journal exists. Preserve the "
                     "recovery files."};
    }
    return std::monostate{};
  }
  if (database->kind == EntryKind::kOther) {
    return Refusal{"A library database must be a regular file, not a symbolic link."};
  }

  // A log or journal with content holds what the file alone does not show; SQLite discards one
  // beside an empty file. Without one, the file alone is the library.
  const bool log_counts = database->size > 0 && (log.size > 0 || journal.size > 0);
  if (!log_counts) return inspect_file(database_file, false, payloads);
  Outcome with_log = inspect_file(database_file, true, payloads);
  const auto* refused = std::get_if<Refusal>(&with_log);
  if (refused == nullptr || log.size == 0) return with_log;
  // Refused with its write-ahead log but sound without it: the log is the cause, whatever it
  // made the library look like (another database's log can make it look like anything).
  if (std::holds_alternative<Refusal>(inspect_file(database_file, false, payloads))) return with_log;
  const std::string name = database_file.filename().string() + "-wal";
  return Refusal{"The write-ahead log " + name + " beside the library does not belong to it: the "
                 "library file alone is sound, but read with that log it is refused (" +
                 refused->message + "). Move " + name + " out of the library folder, keeping a "
                 "copy, and start Varnel again. Nothing was changed."};
}

}  // namespace varnel::app::startup::upgrade
