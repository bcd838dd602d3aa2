#include "library/database/release_validation.hpp"

#include "library/database/payload_validators.hpp"

namespace varnel::library::release {

namespace {

std::string with_error(std::string_view sentence, const sqlite::Error& error) {
  std::string text(sentence);
  text += error.message;
  return text;
}

StepResult<void> check_lineage(sqlite::Connection& connection) {
  constexpr std::string_view kPrefix = "Could not read the release schema lineage: ";
  constexpr std::string_view kMismatch = "The release schema lineage does not match this Varnel build.";
  auto statement =
      connection.prepare("SELECT value FROM schema_metadata WHERE key = 'schema_lineage'");
  if (!statement) return unexpected(with_error(kPrefix, statement.error()));
  auto row = statement->step();
  if (!row) return unexpected(with_error(kPrefix, row.error()));
  if (!*row) return unexpected(std::string(kMismatch));
  auto value = statement->text(0);
  if (!value) return unexpected(with_error(kPrefix, value.error()));
  if (*value != kReleaseLineage) return unexpected(std::string(kMismatch));
  return {};
}

StepResult<std::int64_t> check_version(sqlite::Connection& connection,
                                       const ReleaseScripts& scripts) {
  auto version = connection.user_version();
  if (!version) {
    return unexpected(with_error("Could not read the release SQLite user_version: ", version.error()));
  }
  if (*version < 1 || *version > scripts.current_version()) {
    return unexpected("Release schema " + std::to_string(*version) +
                      " is not supported by this Varnel build.");
  }
  return *version;
}

StepResult<void> check_ledger_size(sqlite::Connection& connection, std::int64_t version) {
  constexpr std::string_view kPrefix = "Could not inspect the release migration ledger: ";
  auto statement = connection.prepare("SELECT COUNT(*) FROM schema_migrations");
  if (!statement) return unexpected(with_error(kPrefix, statement.error()));
  auto row = statement->step();
  if (!row) return unexpected(with_error(kPrefix, row.error()));
  auto count = statement->integer(0);
  if (!count) return unexpected(with_error(kPrefix, count.error()));
  if (*count != version) {
    return unexpected(std::string(
        "The release migration ledger does not match SQLite user_version. The database was not "
        "modified."));
  }
  return {};
}

StepResult<void> check_baseline_row(sqlite::Connection& connection, const ReleaseScripts& scripts) {
  constexpr std::string_view kPrefix = "Could not read the release baseline ledger: ";
  auto statement =
      connection.prepare("SELECT version, name, checksum FROM schema_migrations WHERE version = ?1");
  if (!statement) return unexpected(with_error(kPrefix, statement.error()));
  if (auto bound = statement->bind(1, 1); !bound) {
    return unexpected(with_error(kPrefix, bound.error()));
  }
  auto row = statement->step();
  if (!row) return unexpected(with_error(kPrefix, row.error()));
  if (!*row) return unexpected(std::string(kPrefix) + "no baseline row");
  auto version = statement->integer(0);
  if (!version) return unexpected(with_error(kPrefix, version.error()));
  auto name = statement->text(1);
  if (!name) return unexpected(with_error(kPrefix, name.error()));
  auto checksum = statement->text(2);
  if (!checksum) return unexpected(with_error(kPrefix, checksum.error()));
  if (*version != 1 || *name != kBaselineName || *checksum != scripts.baseline_checksum()) {
    return unexpected(std::string(
        "The release baseline ledger does not match this Varnel build. The database was not "
        "modified."));
  }
  return {};
}

StepResult<void> check_migration_rows(sqlite::Connection& connection,
                                      const ReleaseScripts& scripts, std::int64_t current) {
  auto statement =
      connection.prepare("SELECT name, checksum FROM schema_migrations WHERE version = ?1");
  for (const auto& migration : scripts.migrations()) {
    const std::string version = std::to_string(migration.version);
    const std::string prefix = "Could not inspect release migration " + version + ": ";
    if (!statement) return unexpected(with_error(prefix, statement.error()));
    statement->reset();
    if (auto bound = statement->bind(1, migration.version); !bound) {
      return unexpected(with_error(prefix, bound.error()));
    }
    auto row = statement->step();
    if (!row) return unexpected(with_error(prefix, row.error()));
    if (migration.version > current) {
      if (*row) {
        return unexpected(std::string(
            "The release migration ledger contains a migration beyond SQLite user_version."));
      }
      continue;
    }
    if (!*row) {
      return unexpected("Release migration " + version +
                        " is missing. The database was not modified.");
    }
    auto name = statement->text(0);
    if (!name) return unexpected(with_error(prefix, name.error()));
    auto checksum = statement->text(1);
    if (!checksum) return unexpected(with_error(prefix, checksum.error()));
    if (*name != migration.name || *checksum != migration.checksum) {
      return unexpected("Release migration " + version +
                        " does not match this Varnel build. The database was not modified.");
    }
  }
  return {};
}

StepResult<void> check_no_repairs(sqlite::Connection& connection) {
  constexpr std::string_view kPrefix = "Could not inspect the release repair ledger: ";
  auto statement = connection.prepare("SELECT COUNT(*) FROM data_repairs");
  if (!statement) return unexpected(with_error(kPrefix, statement.error()));
  auto row = statement->step();
  if (!row) return unexpected(with_error(kPrefix, row.error()));
  auto count = statement->integer(0);
  if (!count) return unexpected(with_error(kPrefix, count.error()));
  if (*count != 0) {
    return unexpected(std::string(
        "The release repair ledger contains an unsupported repair. The database was not "
        "modified."));
  }
  return {};
}

}  // namespace

StepResult<std::int64_t> validate_supported_input(sqlite::Connection& connection,
                                                  const ReleaseScripts& scripts) {
  if (auto ok = check_lineage(connection); !ok) return unexpected(std::move(ok).error());
  auto version = check_version(connection, scripts);
  if (!version) return version;
  const std::int64_t current = *version;
  if (auto ok = check_ledger_size(connection, current); !ok) return unexpected(std::move(ok).error());
  if (auto ok = check_baseline_row(connection, scripts); !ok) {
    return unexpected(std::move(ok).error());
  }
  if (auto ok = check_migration_rows(connection, scripts, current); !ok) {
    return unexpected(std::move(ok).error());
  }
  if (auto ok = check_no_repairs(connection); !ok) return unexpected(std::move(ok).error());

  // Not built yet: the comparison of every object a release migration touched (the receipt and
  // additive tables of migrations 2 to 5, the object deltas of 6 and later) with the objects
  // the scripts make at this version. It belongs here, before the payload checks.

  if (current >= 2) {
    if (auto ok = run_payload_validator(PayloadCheck::kSelectionDeckReceipts, connection); !ok) {
      return unexpected(std::move(ok).error());
    }
  }
  if (current > 2) {
    if (auto ok = run_payload_validator(PayloadCheck::kDeckMergeReceipts, connection); !ok) {
      return unexpected(std::move(ok).error());
    }
  }
  for (PayloadCheck check :
       {PayloadCheck::kNotesAndAttempts, PayloadCheck::kKnowledgeRecords,
        PayloadCheck::kCanonicalEvidence, PayloadCheck::kImageSetRepository,
        PayloadCheck::kImageSetCache, PayloadCheck::kImageSetStorage}) {
    if (auto ok = run_payload_validator(check, connection); !ok) {
      return unexpected(std::move(ok).error());
    }
  }
  return current;
}

StepResult<void> validate_input(sqlite::Connection& connection, const ReleaseScripts& scripts) {
  auto version = validate_supported_input(connection, scripts);
  if (!version) return unexpected(std::move(version).error());
  if (*version != scripts.current_version()) {
    return unexpected("This release database is schema " + std::to_string(*version) + "; schema " +
                      std::to_string(scripts.current_version()) +
                      " is required after migration.");
  }
  return {};
}

StepResult<void> validate_baseline_input(sqlite::Connection& connection,
                                         const ReleaseScripts& scripts) {
  auto version = validate_supported_input(connection, scripts);
  if (!version) return unexpected(std::move(version).error());
  if (*version != 1) {
    return unexpected(std::string("The staged release baseline has an unexpected schema version."));
  }
  return {};
}

}  // namespace varnel::library::release
