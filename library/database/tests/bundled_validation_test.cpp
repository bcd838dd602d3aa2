// Release validation with the schema scripts compiled into the program: the expected deltas of
// the migrations, the texts that refuse a tampered library, libraries of older versions, and the
// settings for files from elsewhere.

#include <map>

#include <gtest/gtest.h>

#include "library/database/database.hpp"
#include "library/database/release.hpp"
#include "library/database/release_validation.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library::release {
namespace {

using testing::exec;
using testing::exec_file;
using testing::query_int;
using testing::query_texts;
using testing::read_bytes;

const ReleaseScripts& bundled() { return ReleaseScripts::bundled(); }

bool complete_release() {
  return bundled().defect() == std::nullopt && bundled().current_version() == kReleaseSchemaVersion;
}

#define SKIP_UNLESS_COMPLETE_RELEASE()                                        \
  do {                                                                        \
    if (!complete_release()) GTEST_SKIP() << "the release scripts are not complete"; \
  } while (false)

// The bundled set cut after the given version (the baseline alone for 1).
std::unique_ptr<ReleaseScripts> bundled_through(std::int64_t version) {
  std::vector<ReleaseMigration> migrations;
  for (const auto& migration : bundled().migrations()) {
    if (migration.version <= version) migrations.push_back(migration);
  }
  return std::make_unique<ReleaseScripts>(bundled().baseline_sql(), bundled().baseline_checksum(),
                                          std::move(migrations));
}

// Makes a library file at the given version with the bundled scripts.
void make_library(const std::filesystem::path& path, std::int64_t version) {
  auto scripts = bundled_through(version);
  auto db = Database::open(path, OpenOptions{scripts.get(), {}});
  ASSERT_TRUE(db.has_value()) << db.error();
}

StepResult<std::int64_t> validate_file(const std::filesystem::path& path) {
  auto connection = testing::raw_open(path);
  return validate_supported_input(connection, bundled(), PayloadValidators::none());
}

TEST(BundledValidation, EachMigrationHasTheDeltaItsScriptMakes) {
  SKIP_UNLESS_COMPLETE_RELEASE();
  const std::map<std::int64_t, std::size_t> sizes = {
      {7, 14}, {8, 2},  {9, 6},  {10, 3}, {11, 2}, {12, 5}, {13, 1}, {14, 1}, {15, 1}, {16, 2},
      {17, 2}, {18, 5}, {19, 5}, {20, 2}, {21, 3}, {22, 4}, {23, 4}, {24, 1}, {25, 2}, {26, 1}};
  for (const auto& [version, size] : sizes) {
    const auto& delta = bundled().expected_delta(version);
    ASSERT_TRUE(delta.has_value()) << delta.error();
    EXPECT_EQ(delta->size(), size) << "migration " << version;
  }
  // The rebuilt export table keeps the text of its index, so only the table is in the delta.
  EXPECT_EQ(*bundled().expected_delta(13), (std::vector<ObjectKey>{{"table", "prepared_exports"}}));

  const std::vector<ObjectKey> subjects = {
      {"index", "card_merges_surviving"},
      {"index", "deck_folders_sort"},
      {"index", "decks_folder_sort"},
      {"index", "decks_subject_sort"},
      {"index", "document_collection_memberships_collection"},
      {"index", "document_collection_memberships_document"},
      {"index", "document_collection_ranges_membership"},
      {"index", "document_collections_parent_order"},
      {"index", "documents_subject"},
      {"table", "card_merges"},
      {"table", "deck_folders"},
      {"table", "decks"},
      {"table", "document_collection_memberships"},
      {"table", "document_collection_ranges"},
      {"table", "document_collections"},
      {"table", "document_study_ranges"},
      {"table", "documents"},
      {"table", "subject_filing_reviews"},
      {"trigger", "card_merges_identity_insert"},
      {"trigger", "card_merges_identity_update"},
      {"trigger", "card_merges_one_level_insert"},
      {"trigger", "card_merges_one_level_update"},
      {"trigger", "document_collections_one_level_insert"},
      {"trigger", "document_collections_one_level_update"},
      {"trigger", "document_study_ranges_follow_filing"},
      {"trigger", "knowledge_collection_view_document_delete"},
      {"trigger", "knowledge_collection_view_document_subject_change"},
      {"trigger", "knowledge_collection_view_membership_delete"},
      {"trigger", "knowledge_collection_view_membership_insert"},
      {"trigger", "knowledge_collection_view_membership_update"},
      {"trigger", "knowledge_collection_view_range_delete"},
      {"trigger", "knowledge_collection_view_range_insert"},
      {"trigger", "knowledge_collection_view_range_update"},
      {"trigger", "knowledge_collection_view_study_range_delete"},
      {"trigger", "knowledge_collection_view_study_range_insert"},
      {"trigger", "knowledge_collection_view_study_range_update"},
  };
  EXPECT_EQ(*bundled().expected_delta(6), subjects);
  // The cell hands out the same kept list every time.
  EXPECT_EQ(&bundled().expected_delta(6), &bundled().expected_delta(6));
}

class TamperedLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!complete_release()) return;
    folder_ = new testing::TempDir();
    make_library(folder_->file("current.sqlite3"), kReleaseSchemaVersion);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // A copy of the current library to tamper with.
  std::filesystem::path fresh_copy() {
    const auto path = dir_.file("library.sqlite3");
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::copy_file(folder_->file("current.sqlite3"), path);
    return path;
  }

  static testing::TempDir* folder_;
  testing::TempDir dir_;
};

testing::TempDir* TamperedLibrary::folder_ = nullptr;

TEST_F(TamperedLibrary, IsRefusedWithTheTextOfItsFirstDifferenceAndStaysUnchanged) {
  SKIP_UNLESS_COMPLETE_RELEASE();
  struct Case {
    const char* what;
    const char* sql;
    const char* message;
  };
  const Case cases[] = {
      {"a newer release version", "PRAGMA user_version = 27;",
       "Release schema 27 is not supported by this Varnel build."},
      {"a ledger longer than the version", "PRAGMA user_version = 25;",
       "The release migration ledger does not match SQLite user_version. The database was not "
       "modified."},
      {"two ledger rows swapped",
       "UPDATE schema_migrations SET name = CASE version WHEN 7 THEN 'document_annotations' "
       "ELSE 'study_activity' END WHERE version IN (7, 8);",
       "Release migration 7 does not match this Varnel build. The database was not modified."},
      {"a row in the repair ledger", "INSERT INTO data_repairs VALUES (1, 'repair', 'x', 0, 0);",
       "The release repair ledger contains an unsupported repair. The database was not modified."},
      {"no selection receipt table", "DROP TABLE selection_deck_operations;",
       "The selection-deck receipt table is missing."},
      {"no deck-merge receipt table", "DROP TABLE deck_merge_operations;",
       "The deck-merge receipt table is missing."},
      {"another selection receipt table",
       "DROP TABLE selection_deck_operations; CREATE TABLE selection_deck_operations (x TEXT) STRICT;",
       "The selection-deck receipt schema does not match this build."},
      {"a column more in an additive table",
       "ALTER TABLE review_event_scheduler_context ADD COLUMN extra TEXT;",
       "The review scheduler-context schema does not match this build."},
      {"a column more in a migrated table", "ALTER TABLE notebook_boards ADD COLUMN extra TEXT;",
       "The notebook boards schema does not match this build (table notebook_boards). The "
       "database was not modified."},
      {"a table of migration 6 missing", "DROP TABLE subject_filing_reviews;",
       "The subjects schema does not match this build (table subject_filing_reviews). The "
       "database was not modified."},
      {"a removed table back", "CREATE TABLE deck_folders (id TEXT PRIMARY KEY) STRICT;",
       "The subjects schema does not match this build (table deck_folders). The database was "
       "not modified."},
      // Objects no migration touches are compared too: a file from elsewhere brings nothing.
      {"a trigger of its own",
       "CREATE TRIGGER zz_spy AFTER INSERT ON notes BEGIN DELETE FROM decks; END;",
       "The release schema does not match this Varnel build (trigger zz_spy). The database was "
       "not modified."},
      {"a trigger whose name begins with sqlite",
       "CREATE TRIGGER sqlitex_spy AFTER INSERT ON notes BEGIN DELETE FROM decks; END;",
       "The release schema does not match this Varnel build (trigger sqlitex_spy). The database "
       "was not modified."},
      {"an index of its own", "CREATE INDEX notes_by_text ON notes (front_text);",
       "The release schema does not match this Varnel build (index notes_by_text). The database "
       "was not modified."},
      {"a view of its own", "CREATE VIEW all_notes AS SELECT * FROM notes;",
       "The release schema does not match this Varnel build (view all_notes). The database was "
       "not modified."},
      {"a baseline index missing", "DROP INDEX notes_deck_active_idx;",
       "The release schema does not match this Varnel build (index notes_deck_active_idx). The "
       "database was not modified."},
      {"a baseline trigger changed",
       "DROP TRIGGER tags_search_after_update; CREATE TRIGGER tags_search_after_update AFTER "
       "UPDATE OF name ON tags BEGIN SELECT 1; END;",
       "The release schema does not match this Varnel build (trigger tags_search_after_update). "
       "The database was not modified."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = fresh_copy();
    exec_file(path, c.sql);
    const std::string before = read_bytes(path);
    {
      auto db = Database::open(path);
      ASSERT_FALSE(db.has_value());
      EXPECT_EQ(db.error(), c.message);
    }
    EXPECT_EQ(read_bytes(path), before);
    // A snapshot with the same difference is no backup either.
    auto connection = testing::raw_open(path);
    auto backup = validate_backup_lineage(connection, PayloadValidators::none());
    ASSERT_FALSE(backup.has_value());
    EXPECT_EQ(backup.error(), CommandError("invalid_backup", c.message));
  }
}

TEST_F(TamperedLibrary, StoredTextsDifferingOnlyInWhiteSpacePass) {
  SKIP_UNLESS_COMPLETE_RELEASE();
  const auto rewrite = [](const char* replacement, const char* tables) {
    return std::string("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = ") +
           replacement + " WHERE name IN (" + tables + "); PRAGMA writable_schema = OFF;";
  };
  struct Case {
    std::string sql;
    const char* message;  // empty when the library passes
  };
  const Case cases[] = {
      {rewrite("replace(replace(sql, ' ', '   '), char(10), char(13) || char(10) || char(9))",
               "'notebook_boards', 'notes'"),
       ""},
      {rewrite("replace(sql, 'CREATE TABLE', 'create table')", "'notebook_boards'"),
       "The notebook boards schema does not match this build (table notebook_boards). The "
       "database was not modified."},
      {rewrite("replace(sql, ') STRICT', '/* note */ ) STRICT')", "'notes'"),
       "The release schema does not match this Varnel build (table notes). The database was not "
       "modified."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto path = fresh_copy();
    exec_file(path, c.sql);
    auto version = validate_file(path);
    if (std::string(c.message).empty()) {
      ASSERT_TRUE(version.has_value()) << version.error();
      EXPECT_EQ(*version, 26);
    } else {
      ASSERT_FALSE(version.has_value());
      EXPECT_EQ(version.error(), c.message);
    }
  }
}

TEST(BundledValidation, OlderLibrariesAreCheckedAgainstTheirOwnVersion) {
  SKIP_UNLESS_COMPLETE_RELEASE();
  testing::TempDir dir;
  struct Case {
    const char* what;
    std::int64_t version;
    const char* sql;
    const char* message;  // empty when the library passes
  };
  const Case cases[] = {
      {"a version-5 library as made", 5, "", ""},
      {"a version-5 library with the subjects' merge table", 5,
       "CREATE TABLE card_merges (\n"
       "  retired_card_id TEXT PRIMARY KEY REFERENCES cards(id) ON DELETE CASCADE,\n"
       "  surviving_card_id TEXT NOT NULL REFERENCES cards(id),\n"
       "  retired_note_id TEXT NOT NULL REFERENCES notes(id) ON DELETE CASCADE,\n"
       "  surviving_note_id TEXT NOT NULL REFERENCES notes(id),\n"
       "  reason TEXT NOT NULL CHECK (reason IN ('collection_copy')),\n"
       "  copied_at INTEGER NOT NULL,\n"
       "  CHECK (retired_card_id <> surviving_card_id),\n"
       "  CHECK (retired_note_id <> surviving_note_id)\n"
       ") STRICT;",
       "An unregistered release-v6 subjects change is present. The database was not modified."},
      {"a version-5 library without its deck folders", 5, "DROP TABLE deck_folders;",
       "An unregistered release-v6 subjects change is present. The database was not modified."},
      {"a version-5 library without collection ranges", 5, "DROP TABLE document_collection_ranges;",
       "An unregistered release-v6 subjects change is present. The database was not modified."},
      {"a version-4 library with the scheduler-context table", 4,
       "CREATE TABLE review_event_scheduler_context (review_event_id TEXT PRIMARY KEY) STRICT;",
       "An unregistered release-v5 review scheduler-context table is present."},
      {"a version-2 library with the deck-merge table", 2,
       "CREATE TABLE deck_merge_operations (operation_id TEXT PRIMARY KEY) STRICT;",
       "An unregistered release-v3 deck-merge receipt table is present."},
      {"a baseline library with the selection table", 1,
       "CREATE TABLE selection_deck_operations (operation_id TEXT PRIMARY KEY) STRICT;",
       "An unregistered selection-deck migration is present."},
      {"a version-12 library with a table of migration 20", 12,
       "CREATE TABLE notebook_item_assets (x TEXT) STRICT;",
       "An unregistered release-v20 notebook image change is present. The database was not "
       "modified."},
  };
  std::map<std::int64_t, std::filesystem::path> made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (made.count(c.version) == 0) {
      made[c.version] = dir.file("v" + std::to_string(c.version) + ".sqlite3");
      make_library(made[c.version], c.version);
    }
    const auto path = dir.file("probe.sqlite3");
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::copy_file(made[c.version], path);
    exec_file(path, c.sql);
    auto version = validate_file(path);
    if (std::string(c.message).empty()) {
      ASSERT_TRUE(version.has_value()) << version.error();
      EXPECT_EQ(*version, c.version);
    } else {
      ASSERT_FALSE(version.has_value());
      EXPECT_EQ(version.error(), c.message);
    }
  }
}

TEST(BundledValidation, TheOpenConnectionDistrustsTheFile) {
  testing::TempDir dir;
  auto db = Database::open(dir.file("library.sqlite3"));
  ASSERT_TRUE(db.has_value()) << db.error();
  auto checked = db->with_connection([](sqlite::Connection& c) -> Result<void> {
    EXPECT_EQ(query_int(c, "PRAGMA trusted_schema"), 0);
    // Defensive mode: the search index's shadow tables cannot be written around the index.
    auto written = c.execute("INSERT INTO card_search_fts_data (id, block) VALUES (99, x'00')");
    EXPECT_FALSE(written.has_value());
    if (!written) {
      EXPECT_EQ(written.error().message, "table card_search_fts_data may not be modified");
    }
    // The schema cannot be written directly either.
    auto schema = c.execute("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = sql");
    EXPECT_FALSE(schema.has_value());
    // The search index still follows notes through its triggers.
    exec(c, "INSERT INTO decks (id, name, created_at, updated_at) VALUES "
            "('0123456789abcdef0123456789abcdef', 'Deck', 0, 0);"
            "INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, "
            "created_at, updated_at) VALUES ('1123456789abcdef0123456789abcdef', "
            "'0123456789abcdef0123456789abcdef', '{}', '{}', 'mitochondria', 'energy', 0, 0);");
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM card_search_fts WHERE card_search_fts MATCH "
                           "'mitochondria'"),
              1);
    return {};
  });
  EXPECT_TRUE(checked.has_value());
}

}  // namespace
}  // namespace varnel::library::release
