// The release steps on their own: ledger stamping, migration runs and the validation they
// rely on, on a provisional schema in memory.

#include <gtest/gtest.h>

#include "library/database/lineage.hpp"
#include "library/database/release.hpp"
#include "library/database/release_validation.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library::release {
namespace {

using testing::exec;
using testing::query_int;
using testing::query_texts;

class ReleaseSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    scripts_ = testing::provisional_scripts();
    auto connection = sqlite::Connection::open_memory();
    ASSERT_TRUE(connection.has_value());
    db_ = std::move(*connection);
  }

  // A library at `version` made by the steps themselves.
  void make_library(std::int64_t version) {
    auto older = testing::provisional_scripts(static_cast<int>(version - 1));
    auto made = initialize_fresh(db_, *older, clock_, PayloadValidators::none());
    ASSERT_TRUE(made.has_value()) << made.error();
  }

  std::unique_ptr<ReleaseScripts> scripts_;
  sqlite::Connection db_;
  testing::CountingClock clock_;
};

TEST_F(ReleaseSteps, WritingTheLedgerReplacesLegacyRows) {
  exec(db_, scripts_->baseline_sql());
  exec(db_, R"sql(
    INSERT INTO schema_metadata VALUES ('schema_lineage', 'varnel-public-v1');
    INSERT INTO schema_migrations VALUES (1, 'public_baseline', 'aa', 1), (2, 'next', 'bb', 2);
    INSERT INTO data_repairs VALUES (1, 'repair', 'cc', 3, 4);
    PRAGMA user_version = 30;
  )sql");
  exec(db_, "BEGIN IMMEDIATE");
  ASSERT_TRUE(write_release_ledger(db_, *scripts_, clock_).has_value());
  exec(db_, "COMMIT");
  EXPECT_EQ(query_texts(db_, "SELECT value FROM schema_metadata"),
            std::vector<std::string>{"varnel-release-v1"});
  EXPECT_EQ(query_texts(db_, "SELECT version || ' ' || name || ' ' || checksum || ' ' || applied_at "
                             "FROM schema_migrations"),
            std::vector<std::string>{"1 release_baseline " + scripts_->baseline_checksum() + " " +
                                     std::to_string(1'700'000'000'001)});
  EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM data_repairs"), 0);
  EXPECT_EQ(query_int(db_, "PRAGMA user_version"), 1);
  // What it stamped is a valid baseline library.
  EXPECT_TRUE(validate_baseline_input(db_, *scripts_, PayloadValidators::none()).has_value());
}

TEST_F(ReleaseSteps, WritingTheLedgerNeedsTheClock) {
  exec(db_, scripts_->baseline_sql());
  testing::CountingClock stopped;
  stopped.fail_on = 1;
  auto written = write_release_ledger(db_, *scripts_, stopped);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "The test clock stopped.");
}

TEST_F(ReleaseSteps, MigratingACurrentLibraryAppliesNothing) {
  make_library(26);
  auto applied = apply_migrations_through(db_, *scripts_, clock_, PayloadValidators::none());
  ASSERT_TRUE(applied.has_value()) << applied.error();
  EXPECT_FALSE(*applied);
}

TEST_F(ReleaseSteps, MigratingCommitsEachVersionOnItsOwn) {
  make_library(5);
  const int before = *clock_.readings;
  clock_.fail_on = before + 4;  // migration 9
  auto applied = apply_migrations_through(db_, *scripts_, clock_, PayloadValidators::none());
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error(), "The test clock stopped.");
  EXPECT_TRUE(db_.autocommit());
  EXPECT_EQ(query_int(db_, "PRAGMA user_version"), 8);
  EXPECT_EQ(*validate_supported_input(db_, *scripts_, PayloadValidators::none()), 8);
}

TEST_F(ReleaseSteps, ApplyingOneMigrationRefusesAChangedScript) {
  make_library(2);
  ReleaseMigration changed = scripts_->migrations()[1];  // version 3
  changed.sql += " ";
  exec(db_, "BEGIN IMMEDIATE");
  auto applied = apply_migration(db_, *scripts_, changed, clock_, PayloadValidators::none());
  exec(db_, "ROLLBACK");
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error(), "Bundled release migration 3 checksum mismatch.");
  EXPECT_EQ(query_int(db_, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'step_3'"), 0);
}

TEST_F(ReleaseSteps, ApplyingOneMigrationChecksIntegrityBeforeItIsKept) {
  make_library(3);
  exec(db_, "INSERT INTO decks VALUES ('d1', 'Deck'); INSERT INTO notes VALUES ('n1', 'd1', 'x', 1);");
  // The migration leaves a dangling reference behind in a library with notes (the expected
  // schema, built from the scripts on an empty database, is not affected).
  ReleaseMigration dangling = make_migration(
      4, "step_4", testing::provisional_migration_sql(4) +
                       "INSERT INTO step_4 (id, note_id) SELECT 7, 'no-such-note' FROM notes;\n");
  std::vector<ReleaseMigration> migrations(scripts_->migrations().begin(),
                                           scripts_->migrations().end());
  migrations[2] = dangling;
  ReleaseScripts with_dangling(scripts_->baseline_sql(), scripts_->baseline_checksum(),
                               std::move(migrations));
  auto applied = apply_migrations_through(db_, with_dangling, clock_, PayloadValidators::none());
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error(),
            "The migrated database contains an invalid foreign-key reference in table step_4 at row 7.");
  EXPECT_EQ(query_int(db_, "PRAGMA user_version"), 3);
}

TEST_F(ReleaseSteps, ValidationReadsLineageVersionAndLedger) {
  make_library(10);
  EXPECT_EQ(*validate_supported_input(db_, *scripts_, PayloadValidators::none()), 10);
  auto not_current = validate_input(db_, *scripts_, PayloadValidators::none());
  ASSERT_FALSE(not_current.has_value());
  EXPECT_EQ(not_current.error(),
            "This release database is schema 10; schema 26 is required after migration.");
  auto not_baseline = validate_baseline_input(db_, *scripts_, PayloadValidators::none());
  ASSERT_FALSE(not_baseline.has_value());
  EXPECT_EQ(not_baseline.error(), "The staged release baseline has an unexpected schema version.");

  struct Case {
    const char* sql;  // applied inside a savepoint that is rolled back afterwards
    const char* message;
  };
  const Case cases[] = {
      {"DELETE FROM schema_metadata;", "The release schema lineage does not match this Varnel build."},
      {"PRAGMA user_version = 0;", "Release schema 0 is not supported by this Varnel build."},
      {"DELETE FROM schema_migrations WHERE version = 10; PRAGMA user_version = 10;",
       "The release migration ledger does not match SQLite user_version. The database was not "
       "modified."},
      {"DELETE FROM schema_migrations WHERE version = 6; "
       "INSERT INTO schema_migrations VALUES (11, 'step_11', 'x', 0);",
       "Release migration 6 is missing. The database was not modified."},
      {"DELETE FROM schema_migrations WHERE version = 10; "
       "INSERT INTO schema_migrations VALUES (12, 'step_12', 'x', 0);",
       "Release migration 10 is missing. The database was not modified."},
      {"UPDATE schema_migrations SET checksum = checksum || ' ' WHERE version = 4;",
       "Release migration 4 does not match this Varnel build. The database was not modified."},
      {"UPDATE schema_migrations SET name = 'release_baseline ' WHERE version = 1;",
       "The release baseline ledger does not match this Varnel build. The database was not "
       "modified."},
      {"DROP TABLE data_repairs;",
       "The release schema does not match this Varnel build (table data_repairs). The database "
       "was not modified."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    exec(db_, "SAVEPOINT probe");
    exec(db_, c.sql);
    auto result = validate_supported_input(db_, *scripts_, PayloadValidators::none());
    exec(db_, "ROLLBACK TO probe; RELEASE probe;");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
  }
  EXPECT_EQ(*validate_supported_input(db_, *scripts_, PayloadValidators::none()), 10);
}

TEST_F(ReleaseSteps, LineageInspectionClassifiesFiles) {
  struct Case {
    const char* sql;
    DatabaseLineage expected;
  };
  const Case cases[] = {
      {"", {LineageKind::kEmpty, ""}},
      {"CREATE TABLE t (x);", {LineageKind::kPrePublic, ""}},
      {"CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
       {LineageKind::kUnsupported, "missing"}},
      {"CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO schema_metadata VALUES ('schema_lineage', 'varnel-public-v1');",
       {LineageKind::kPublic, ""}},
      {"CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO schema_metadata VALUES ('schema_lineage', 'varnel-release-v1');",
       {LineageKind::kRelease, ""}},
      {"CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO schema_metadata VALUES ('schema_lineage', 'VARNEL-RELEASE-V1');",
       {LineageKind::kUnsupported, "VARNEL-RELEASE-V1"}},
      // A lineage table that is not a plain table is never read: the file is one of objects.
      {"CREATE VIRTUAL TABLE schema_metadata USING fts5(key, value);"
       "INSERT INTO schema_metadata VALUES ('schema_lineage', 'varnel-release-v1');",
       {LineageKind::kPrePublic, ""}},
      {"CREATE VIEW schema_metadata(key, value) AS SELECT 'schema_lineage', 'varnel-release-v1';",
       {LineageKind::kPrePublic, ""}},
  };
  for (const Case& c : cases) {
    auto db = sqlite::Connection::open_memory();
    ASSERT_TRUE(db.has_value());
    exec(*db, c.sql);
    auto lineage = inspect_lineage(*db);
    ASSERT_TRUE(lineage.has_value()) << c.sql;
    EXPECT_EQ(*lineage, c.expected) << c.sql;
  }
  auto db = sqlite::Connection::open_memory();
  exec(*db, "CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value);"
            "INSERT INTO schema_metadata VALUES ('schema_lineage', NULL);");
  auto lineage = inspect_lineage(*db);
  ASSERT_FALSE(lineage.has_value());
  EXPECT_EQ(lineage.error(), "Could not read the schema lineage: column value holds null, not text");
}

}  // namespace
}  // namespace varnel::library::release
