#include "library/database/release_validation.hpp"

#include <optional>
#include <string>

#include "library/database/lineage.hpp"
#include "library/database/payload_validators.hpp"
#include "library/database/release.hpp"

namespace varnel::library::release {

namespace {

using sqlite::or_sentence;
using sqlite::with_error;

// The tables read by name before the whole schema is compared with the release's must be plain
// tables (is_plain_table): anything else is a schema this build does not make.
StepResult<void> check_ledger_tables(sqlite::Connection& connection) {
  for (std::string_view table : {"schema_metadata", "schema_migrations", "data_repairs"}) {
    auto plain = is_plain_table(connection, table);
    if (!plain) return unexpected("Could not inspect the release schema: " + plain.error());
    if (!*plain) {
      return unexpected("The release schema does not match this Varnel build (table " +
                        std::string(table) + "). The database was not modified.");
    }
  }
  return {};
}

StepResult<void> check_lineage(sqlite::Connection& connection) {
  auto lineage = VARNEL_TRY(or_sentence(
      "Could not read the release schema lineage: ",
      connection.query_one<std::string>(
          "SELECT value FROM schema_metadata WHERE key = 'schema_lineage'")));
  if (lineage != kReleaseLineage) {
    return unexpected(std::string("The release schema lineage does not match this Varnel build."));
  }
  return {};
}

StepResult<std::int64_t> check_version(sqlite::Connection& connection,
                                       const ReleaseScripts& scripts) {
  auto version = VARNEL_TRY(
      or_sentence("Could not read the release SQLite user_version: ", connection.user_version()));
  if (version < 1 || version > scripts.current_version()) {
    return unexpected("Release schema " + std::to_string(version) +
                      " is not supported by this Varnel build.");
  }
  return version;
}

StepResult<void> check_ledger_size(sqlite::Connection& connection, std::int64_t version) {
  auto count = VARNEL_TRY(
      or_sentence("Could not inspect the release migration ledger: ",
                  connection.query_one<std::int64_t>("SELECT COUNT(*) FROM schema_migrations")));
  if (count != version) {
    return unexpected(std::string(
        "The release migration ledger does not match SQLite user_version. The database was not "
        "modified."));
  }
  return {};
}

StepResult<void> check_baseline_row(sqlite::Connection& connection, const ReleaseScripts& scripts) {
  constexpr std::string_view kPrefix = "Could not read the release baseline ledger: ";
  auto row = VARNEL_TRY(or_sentence(
      kPrefix, connection.query_one<std::int64_t, std::string, std::string>(
                   "SELECT version, name, checksum FROM schema_migrations WHERE version = ?1", 1)));
  if (!row) return unexpected(std::string(kPrefix) + "no baseline row");
  const auto& [version, name, checksum] = *row;
  if (version != 1 || name != kBaselineName || checksum != scripts.baseline_checksum()) {
    return unexpected(std::string(
        "The release baseline ledger does not match this Varnel build. The database was not "
        "modified."));
  }
  return {};
}

StepResult<void> check_migration_rows(sqlite::Connection& connection,
                                      const ReleaseScripts& scripts, std::int64_t current) {
  for (const auto& migration : scripts.migrations()) {
    const std::string version = std::to_string(migration.version);
    auto row = VARNEL_TRY(or_sentence(
        "Could not inspect release migration " + version + ": ",
        connection.query_one<std::string, std::string>(
            "SELECT name, checksum FROM schema_migrations WHERE version = ?1", migration.version)));
    if (migration.version > current) {
      if (row) {
        return unexpected(std::string(
            "The release migration ledger contains a migration beyond SQLite user_version."));
      }
      continue;
    }
    if (!row) {
      return unexpected("Release migration " + version +
                        " is missing. The database was not modified.");
    }
    const auto& [name, checksum] = *row;
    if (name != migration.name || checksum != migration.checksum) {
      return unexpected("Release migration " + version +
                        " does not match this Varnel build. The database was not modified.");
    }
  }
  return {};
}

StepResult<void> check_no_repairs(sqlite::Connection& connection) {
  auto count = VARNEL_TRY(
      or_sentence("Could not inspect the release repair ledger: ",
                  connection.query_one<std::int64_t>("SELECT COUNT(*) FROM data_repairs")));
  if (count != 0) {
    return unexpected(std::string(
        "The release repair ledger contains an unsupported repair. The database was not "
        "modified."));
  }
  return {};
}

// What release validation checks for one migration.
enum class MigrationCheckKind : std::uint8_t {
  kSelectionReceipts,  // migration 2: its table, then the stored receipts
  kDeckMergeReceipts,  // migration 3: an additive table, then the stored receipts
  kAdditiveTable,      // a table the migration adds and nothing later changes
  kObjectDelta,        // every object the migration adds, changes or removes
};

struct MigrationCheck {
  std::int64_t version;
  std::string_view name;  // the migration's ledger name
  MigrationCheckKind kind;
  std::string_view table;  // for the table checks
  std::string_view label;  // names the migration in failure texts
};

constexpr MigrationCheck kReleaseChecks[] = {
    {2, "selection_deck_operations", MigrationCheckKind::kSelectionReceipts,
     "selection_deck_operations", "selection-deck receipt"},
    {3, "deck_merge_operations", MigrationCheckKind::kDeckMergeReceipts, "deck_merge_operations",
     "deck-merge receipt"},
    {4, "study_target_generation_instructions", MigrationCheckKind::kAdditiveTable,
     "study_target_generation_instructions", "StudyTarget generation-instruction"},
    {5, "review_event_scheduler_context", MigrationCheckKind::kAdditiveTable,
     "review_event_scheduler_context", "review scheduler-context"},
    {6, "subjects", MigrationCheckKind::kObjectDelta, {}, "subjects"},
    {7, "study_activity", MigrationCheckKind::kObjectDelta, {}, "study activity"},
    {8, "document_annotations", MigrationCheckKind::kObjectDelta, {}, "document annotation"},
    {9, "lessons", MigrationCheckKind::kObjectDelta, {}, "lesson"},
    {10, "note_annotation_sources", MigrationCheckKind::kObjectDelta, {}, "card mark link"},
    {11, "lesson_narration", MigrationCheckKind::kObjectDelta, {}, "lesson narration"},
    {12, "study_guide_reading", MigrationCheckKind::kObjectDelta, {}, "study guide reading"},
    {13, "lecture_exports", MigrationCheckKind::kObjectDelta, {}, "lecture export"},
    {14, "annotated_pdf_exports", MigrationCheckKind::kObjectDelta, {}, "annotated PDF export"},
    {15, "lecture_scripts", MigrationCheckKind::kObjectDelta, {}, "lecture script"},
    {16, "speech_voices", MigrationCheckKind::kObjectDelta, {}, "saved voice"},
    {17, "podcasts", MigrationCheckKind::kObjectDelta, {}, "podcast"},
    {18, "notebooks", MigrationCheckKind::kObjectDelta, {}, "notebook"},
    {19, "document_figures", MigrationCheckKind::kObjectDelta, {}, "document figures"},
    {20, "notebook_assets", MigrationCheckKind::kObjectDelta, {}, "notebook image"},
    {21, "material_ink", MigrationCheckKind::kObjectDelta, {}, "material ink"},
    {22, "document_study_exclusions", MigrationCheckKind::kObjectDelta, {},
     "document study exclusions"},
    {23, "note_folders", MigrationCheckKind::kObjectDelta, {}, "Notes folders"},
    {24, "tutor_turn_versions", MigrationCheckKind::kObjectDelta, {}, "Tutor answer versions"},
    {25, "tutor_attachments", MigrationCheckKind::kObjectDelta, {}, "Tutor attachments"},
    {26, "notebook_boards", MigrationCheckKind::kObjectDelta, {}, "notebook boards"},
};

// The release's check of a migration. A migration the release does not have (sets built by
// tests) is checked by its object delta under its own name.
MigrationCheck check_of(const ReleaseMigration& migration) {
  for (const auto& check : kReleaseChecks) {
    if (check.version == migration.version && check.name == migration.name) return check;
  }
  return MigrationCheck{migration.version, migration.name, MigrationCheckKind::kObjectDelta, {},
                        migration.name};
}

// The stored CREATE TABLE text of a table, or nullopt when there is none; a failure is
// SQLite's own text.
StepResult<std::optional<std::string>> stored_table_sql(sqlite::Connection& connection,
                                                        std::string_view table) {
  auto sql = VARNEL_TRY(or_sentence(
      "", connection.query_one<std::optional<std::string>>(
              "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1", table)));
  return sql.value_or(std::nullopt);
}

// Whether a stored table text equals the one the scripts give the table at version.
StepResult<bool> table_matches(const ReleaseScripts& scripts, std::int64_t version,
                               std::string_view table, const std::string& stored) {
  auto expected = VARNEL_TRY(object_delta::objects_at(scripts, version));
  const auto found = expected->find(ObjectKey{"table", std::string(table)});
  return found != expected->end() && found->second == normalize_schema_sql(stored);
}

StepResult<void> check_migration(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                 std::int64_t current, const MigrationCheck& check,
                                 const PayloadValidators& payloads) {
  switch (check.kind) {
    case MigrationCheckKind::kSelectionReceipts:
      return validate_selection_receipt_schema(connection, scripts, current, payloads);
    case MigrationCheckKind::kDeckMergeReceipts:
      return deck_merge::validate_schema(connection, scripts, current, payloads);
    case MigrationCheckKind::kAdditiveTable:
      return validate_additive_table(connection, scripts, current, check.version, check.table,
                                     check.label);
    case MigrationCheckKind::kObjectDelta:
      return object_delta::validate(connection, scripts, current, check.version, check.label);
  }
  return unexpected(std::string("The release migration check is not known."));
}

}  // namespace

StepResult<void> validate_selection_receipt_schema(sqlite::Connection& connection,
                                                   const ReleaseScripts& scripts,
                                                   std::int64_t current,
                                                   const PayloadValidators& payloads) {
  auto stored = VARNEL_TRY(stored_table_sql(connection, "selection_deck_operations"));
  if (!stored) {
    if (current == 1) return {};
    return unexpected(std::string("The selection-deck receipt table is missing."));
  }
  if (current == 1) {
    return unexpected(std::string("An unregistered selection-deck migration is present."));
  }
  auto matches = VARNEL_TRY(table_matches(scripts, 2, "selection_deck_operations", *stored));
  if (!matches) {
    return unexpected(std::string("The selection-deck receipt schema does not match this build."));
  }
  return payloads.run(PayloadCheck::kSelectionDeckReceipts, connection);
}

StepResult<void> validate_additive_table(sqlite::Connection& connection,
                                         const ReleaseScripts& scripts, std::int64_t current,
                                         std::int64_t migration, std::string_view table,
                                         std::string_view label) {
  auto stored = VARNEL_TRY(stored_table_sql(connection, table));
  if (!stored) {
    if (current < migration) return {};
    return unexpected("The " + std::string(label) + " table is missing.");
  }
  if (current < migration) {
    return unexpected("An unregistered release-v" + std::to_string(migration) + " " +
                      std::string(label) + " table is present.");
  }
  // Only the table's own text counts; the migration's indexes, if any, are not compared here.
  auto matches = VARNEL_TRY(table_matches(scripts, migration, table, *stored));
  if (!matches) {
    return unexpected("The " + std::string(label) + " schema does not match this build.");
  }
  return {};
}

namespace deck_merge {

StepResult<void> validate_schema(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                 std::int64_t current, const PayloadValidators& payloads) {
  if (auto ok = validate_additive_table(connection, scripts, current, 3, "deck_merge_operations",
                                        "deck-merge receipt");
      !ok) {
    return ok;
  }
  if (current > 2) return payloads.run(PayloadCheck::kDeckMergeReceipts, connection);
  return {};
}

}  // namespace deck_merge

StepResult<void> validate_whole_schema(sqlite::Connection& connection,
                                       const ReleaseScripts& scripts, std::int64_t current) {
  auto expected = VARNEL_TRY(object_delta::objects_at(scripts, current));
  auto live = VARNEL_TRY(object_delta::live_objects(connection));
  if (live == *expected) return {};
  // Name the first object, in (type, name) order, that is missing, extra or different.
  auto e = expected->begin();
  auto l = live.begin();
  const ObjectKey* differing = nullptr;
  while (differing == nullptr) {
    if (l == live.end() && e == expected->end()) return {};
    if (l == live.end()) {
      differing = &e->first;
    } else if (e == expected->end() || l->first < e->first) {
      differing = &l->first;
    } else if (e->first < l->first || e->second != l->second) {
      differing = &e->first;
    } else {
      ++e;
      ++l;
    }
  }
  return unexpected("The release schema does not match this Varnel build (" + differing->first +
                    " " + differing->second + "). The database was not modified.");
}

StepResult<std::int64_t> validate_supported_input(sqlite::Connection& connection,
                                                  const ReleaseScripts& scripts,
                                                  const PayloadValidators& payloads) {
  VARNEL_TRY(check_ledger_tables(connection));
  VARNEL_TRY(check_lineage(connection));
  auto version = check_version(connection, scripts);
  if (!version) return version;
  const std::int64_t current = *version;
  VARNEL_TRY(check_ledger_size(connection, current));
  VARNEL_TRY(check_baseline_row(connection, scripts));
  VARNEL_TRY(check_migration_rows(connection, scripts, current));
  VARNEL_TRY(check_no_repairs(connection));

  // Every migration's objects are checked whether or not the library has reached it: above
  // the library's version they prove that none of the migration's changes exist yet.
  for (const auto& migration : scripts.migrations()) {
    if (auto ok = check_migration(connection, scripts, current, check_of(migration), payloads);
        !ok) {
      return unexpected(std::move(ok).error());
    }
  }
  VARNEL_TRY(validate_whole_schema(connection, scripts, current));

  for (PayloadCheck check :
       {PayloadCheck::kNotesAndAttempts, PayloadCheck::kKnowledgeRecords,
        PayloadCheck::kCanonicalEvidence, PayloadCheck::kImageSetRepository,
        PayloadCheck::kImageSetCache, PayloadCheck::kImageSetStorage}) {
    VARNEL_TRY(payloads.run(check, connection));
  }
  return current;
}

StepResult<void> validate_input(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                const PayloadValidators& payloads) {
  auto version = VARNEL_TRY(validate_supported_input(connection, scripts, payloads));
  if (version != scripts.current_version()) {
    return unexpected("This release database is schema " + std::to_string(version) + "; schema " +
                      std::to_string(scripts.current_version()) +
                      " is required after migration.");
  }
  return {};
}

StepResult<void> validate_baseline_input(sqlite::Connection& connection,
                                         const ReleaseScripts& scripts,
                                         const PayloadValidators& payloads) {
  auto version = VARNEL_TRY(validate_supported_input(connection, scripts, payloads));
  if (version != 1) {
    return unexpected(std::string("The staged release baseline has an unexpected schema version."));
  }
  return {};
}

}  // namespace varnel::library::release
