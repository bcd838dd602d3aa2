#include "library/database/database.hpp"

#include <sqlite3.h>

#include <limits>

#include "app/foundation/logging.hpp"
#include "app/foundation/clock.hpp"
#include "library/database/release.hpp"
#include "library/database/release_validation.hpp"

namespace varnel::library {

namespace {

constexpr std::string_view kNotModified = " The database was not modified.";

using sqlite::with_error;

// The final component of the path for the log, without leaking a name that is not UTF-8.
std::string log_file_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (name.empty() || !json::to_compact(json::Value(name)).has_value()) return "library.sqlite3";
  return name;
}

std::uint64_t saturating_micros(std::chrono::steady_clock::duration d) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  if (micros < 0) return 0;
  return static_cast<std::uint64_t>(micros);
}

std::int64_t saturating_millis(std::chrono::steady_clock::duration d) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  if (nanos < 0) return 0;
  const auto millis = nanos / 1'000'000;
  return millis > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                           : static_cast<std::int64_t>(millis);
}

// Validates a file by its lineage before anything is written; returns whether a release
// library is already current.
StepResult<bool> validate_before_writing(sqlite::Connection& connection,
                                         const DatabaseLineage& lineage,
                                         const release::ReleaseScripts& scripts,
                                         const release::PayloadValidators& payloads) {
  switch (lineage.kind) {
    case LineageKind::kEmpty: {
      auto version = VARNEL_TRY(read_user_version(connection));
      if (version != 0) {
        return unexpected(std::string(
            "An empty database has an unknown schema version. The database was not modified."));
      }
      return false;
    }
    case LineageKind::kRelease: {
      auto version = VARNEL_TRY(release::validate_supported_input(connection, scripts, payloads));
      VARNEL_TRY(verify_integrity(connection));
      return version == scripts.current_version();
    }
    case LineageKind::kPublic:
      // Converting a library of the public lineage is not built into this program.
      return unexpected(std::string(
          "This database belongs to the public schema lineage, which this Varnel build cannot "
          "convert.") + std::string(kNotModified));
    case LineageKind::kPrePublic:
      return unexpected(std::string(
          "PRE_PUBLIC_DATABASE_REQUIRES_RESET: This database predates Varnel's public schema "
          "baseline. Stop Varnel, preserve a backup if needed, and run "
          "scripts/reset-pre-public-data with the exact application data directory. The "
          "database was not modified."));
    case LineageKind::kUnsupported:
      return unexpected("This database belongs to an unsupported schema lineage (" + lineage.text +
                        ")." + std::string(kNotModified));
  }
  return unexpected(std::string("The schema lineage could not be classified."));
}

StepResult<void> configure(sqlite::Connection& connection) {
  if (auto ok = connection.set_busy_timeout(kBusyTimeout); !ok) {
    return unexpected(with_error("Could not configure SQLite busy timeout: ", ok.error()));
  }
  if (auto ok = connection.execute(
          "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
      !ok) {
    return unexpected(with_error("Could not configure SQLite durability settings: ", ok.error()));
  }
  return {};
}

// Brings a validated, configured library to the current release; true when anything was
// created or migrated.
StepResult<bool> bring_to_current(sqlite::Connection& connection, const DatabaseLineage& lineage,
                                  bool current, const release::ReleaseScripts& scripts,
                                  const Clock& clock, const release::PayloadValidators& payloads) {
  if (lineage.kind == LineageKind::kEmpty) {
    VARNEL_TRY(release::initialize_fresh(connection, scripts, clock, payloads));
    VARNEL_TRY(release::validate_input(connection, scripts, payloads));
    VARNEL_TRY(verify_integrity(connection));
    return true;
  }
  if (!current) {
    auto applied = VARNEL_TRY(release::apply_migrations_through(connection, scripts, clock, payloads));
    if (applied) {
      VARNEL_TRY(release::validate_input(connection, scripts, payloads));
      VARNEL_TRY(verify_integrity(connection));
      return true;
    }
  }
  // Already current: the check before writing stands, unless a second one is asked for.
  if (logging::enabled(logging::LogLevel::Debug, "database.integrity")) {
    VARNEL_TRY(verify_integrity(connection));
  }
  return false;
}

}  // namespace

namespace detail {

void emit_operation_completed(std::chrono::steady_clock::duration wait,
                              std::chrono::steady_clock::duration execution, bool failed) {
  if (!logging::enabled(logging::LogLevel::Debug, "database.connection")) return;
  logging::emit(logging::LogLevel::Debug, "database.connection", "database_operation_completed",
                "A local database operation completed.",
                json::Value{{"connectionWaitMicros", saturating_micros(wait)},
                            {"executionMicros", saturating_micros(execution)},
                            {"failed", failed}});
}

}  // namespace detail

StepResult<Database> Database::open(const std::filesystem::path& path, const OpenOptions& options) {
  const release::ReleaseScripts& scripts =
      options.scripts != nullptr ? *options.scripts : release::ReleaseScripts::bundled();
  const Clock clock = options.clock ? options.clock : Clock(utc_now_millis);
  const release::PayloadValidators& payloads =
      options.payloads != nullptr ? *options.payloads : release::PayloadValidators::none();

  logging::emit(logging::LogLevel::Debug, "database.connection", "database_open_started",
                "The local SQLite database is being opened.",
                json::Value{{"fileName", log_file_name(path)}});

  // A build whose migration files have a gap cannot serve any library.
  if (scripts.defect()) {
    return unexpected("The bundled release schema is incomplete: " + *scripts.defect() + ".");
  }

  // SQLite's own mutex is off: the handle's lock serialises every use of the connection.
  auto connection = sqlite::Connection::open(
      path.native(),
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!connection) {
    return unexpected(with_error("Could not open the local SQLite database: ", connection.error()));
  }
  const auto started = std::chrono::steady_clock::now();
  // Before the first read: the file may come from elsewhere (a restored backup, a sync copy).
  if (auto hardened = connection->harden_for_untrusted_file(); !hardened) {
    return unexpected(with_error("Could not configure SQLite defensive settings: ", hardened.error()));
  }

  // From here on every failure closes the connection (the destructor does) and is returned.
  auto lineage = VARNEL_TRY(inspect_lineage(*connection));
  // No pragma is set yet, so these reads run with SQLite's default busy timeout of zero.
  auto current = VARNEL_TRY(validate_before_writing(*connection, lineage, scripts, payloads));

  VARNEL_TRY(configure(*connection));
  auto migrated = VARNEL_TRY(bring_to_current(*connection, lineage, current, scripts, clock, payloads));
  // The file now holds exactly the release schema, so every statement from here on is one of
  // this program's, and its work grows with the library, not with the file it opened.
  connection->lift_statement_work_limit();

  logging::emit(logging::LogLevel::Info, "database.migration", "database_schema_ready",
                "The release database schema is ready.",
                json::Value{{"schemaLineage", std::string(release::kReleaseLineage)},
                            {"schemaVersion", scripts.current_version()},
                            {"migrationApplied", migrated},
                            {"durationMs", saturating_millis(std::chrono::steady_clock::now() - started)}});

  auto shared = std::make_shared<Shared>();
  shared->connection = std::move(*connection);
  return Database(std::move(shared));
}

bool Database::poisoned() const { return shared_->mutex.poisoned(); }

// ---------------------------------------------------------------------------------------------

Result<void> validate_backup_lineage(sqlite::Connection& connection,
                                     const release::PayloadValidators& payloads,
                                     const release::ReleaseScripts& scripts) {
  // A snapshot is a file from elsewhere: nothing its schema names may run unchecked.
  if (auto hardened = connection.harden_for_untrusted_file(); !hardened) {
    return fail("invalid_backup",
                with_error("Could not configure SQLite defensive settings: ", hardened.error()));
  }
  auto lineage = inspect_lineage(connection);
  if (!lineage) return fail("invalid_backup", std::move(lineage).error());
  switch (lineage->kind) {
    case LineageKind::kRelease: {
      auto version = release::validate_supported_input(connection, scripts, payloads);
      if (!version) return fail("invalid_backup", std::move(version).error());
      return {};
    }
    case LineageKind::kPublic:
      // Public-lineage snapshots cannot be validated (nor converted) by this build.
      return fail("invalid_backup",
                  "The backup belongs to the public schema lineage, which this Varnel build cannot "
                  "convert.");
    case LineageKind::kEmpty:
    case LineageKind::kPrePublic:
    case LineageKind::kUnsupported:
      break;
  }
  return fail("invalid_backup", "The backup does not have a supported Varnel schema lineage.");
}

Result<SchemaIdentity> schema_identity(sqlite::Connection& connection,
                                       const release::PayloadValidators& payloads,
                                       const release::ReleaseScripts& scripts) {
  VARNEL_TRY(validate_backup_lineage(connection, payloads, scripts));
  auto lineage = VARNEL_TRY(connection.query_one<std::string>(
      "SELECT value FROM schema_metadata WHERE key = 'schema_lineage'"));
  if (!lineage) return fail(sqlite::database_error(sqlite::Error{SQLITE_DONE, "no schema lineage row"}));
  auto version = read_user_version(connection);
  if (!version) return fail("invalid_backup", std::move(version).error());
  return SchemaIdentity{std::move(*lineage), *version};
}

}  // namespace varnel::library
