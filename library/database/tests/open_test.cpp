// Opening a library with the provisional release schema: creation, reopening, migration,
// interruption and refusal.

#include <gtest/gtest.h>

#include "app/foundation/tests/log_test_support.hpp"
#include "app/foundation/tests/watchdog.hpp"
#include "library/database/database.hpp"
#include "library/database/payload_validators.hpp"
#include "library/database/release.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library {
namespace {

using testing::exec_file;
using testing::query_int;
using testing::query_texts;
using testing::read_bytes;

class OpenTest : public varnel::testing::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    ::setenv("VARNEL_LOG", "debug", 1);
    open_log();
    ::unsetenv("VARNEL_LOG");
    scripts_ = testing::provisional_scripts();
  }

  std::filesystem::path library() const { return dir_.file("library.sqlite3"); }

  StepResult<Database> open(const release::ReleaseScripts& scripts, Clock clock = {}) {
    return Database::open(library(), OpenOptions{&scripts, std::move(clock), &payloads_});
  }
  StepResult<Database> open(Clock clock = {}) { return open(*scripts_, std::move(clock)); }

  // Opens and closes at once; the library must open.
  void open_and_close(const release::ReleaseScripts& scripts, Clock clock = {}) {
    auto db = open(scripts, std::move(clock));
    ASSERT_TRUE(db.has_value()) << db.error();
  }

  std::vector<json::Value> ready_events() { return events_named("database_schema_ready"); }

  testing::TempDir dir_;
  std::unique_ptr<release::ReleaseScripts> scripts_;
  release::PayloadValidators payloads_;
};

TEST_F(OpenTest, MissingPathBecomesACurrentLibrary) {
  ASSERT_FALSE(std::filesystem::exists(library()));
  {
    auto db = open();
    ASSERT_TRUE(db.has_value()) << db.error();
    auto checked = db->with_connection([](sqlite::Connection& c) -> Result<void> {
      EXPECT_EQ(query_int(c, "PRAGMA user_version"), 26);
      EXPECT_EQ(query_texts(c, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
      EXPECT_EQ(query_int(c, "PRAGMA foreign_keys"), 1);
      EXPECT_EQ(query_int(c, "PRAGMA synchronous"), 2);  // FULL
      EXPECT_EQ(query_int(c, "PRAGMA busy_timeout"), 5000);
      EXPECT_EQ(query_texts(c, "SELECT value FROM schema_metadata WHERE key = 'schema_lineage'"),
                std::vector<std::string>{"varnel-release-v1"});
      std::vector<std::string> names{"release_baseline"};
      for (int v = 2; v <= 26; ++v) names.push_back("step_" + std::to_string(v));
      EXPECT_EQ(query_texts(c, "SELECT name FROM schema_migrations ORDER BY version"), names);
      EXPECT_EQ(query_int(c, "SELECT MIN(version) = 1 AND MAX(version) = 26 FROM schema_migrations"), 1);
      EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM data_repairs"), 0);
      EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM app_settings"), 1);
      return {};
    });
    EXPECT_TRUE(checked.has_value());
  }
  const auto ready = ready_events();
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0]["level"], "info");
  EXPECT_EQ(ready[0]["target"], "varnel.database.migration");
  EXPECT_EQ(ready[0]["message"], "The release database schema is ready.");
  EXPECT_EQ(ready[0]["fields"]["schemaLineage"], "varnel-release-v1");
  EXPECT_EQ(ready[0]["fields"]["schemaVersion"], 26);
  EXPECT_EQ(ready[0]["fields"]["migrationApplied"], true);
  EXPECT_TRUE(ready[0]["fields"]["durationMs"].is_number_integer());
  const auto started = events_named("database_open_started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["fields"]["fileName"], "library.sqlite3");
}

TEST_F(OpenTest, ReopeningACurrentLibraryChangesNothing) {
  open_and_close(*scripts_);
  const std::string before = read_bytes(library());
  ASSERT_FALSE(before.empty());
  open_and_close(*scripts_);
  EXPECT_EQ(read_bytes(library()), before);
  EXPECT_FALSE(std::filesystem::exists(library().string() + "-wal"));
  const auto ready = ready_events();
  ASSERT_EQ(ready.size(), 2u);
  EXPECT_EQ(ready[1]["fields"]["migrationApplied"], false);
}

TEST_F(OpenTest, BaselineOnlyLibraryMigratesToCurrent) {
  auto baseline_only = testing::provisional_scripts(0);
  open_and_close(*baseline_only);
  EXPECT_EQ(query_int(library(), "PRAGMA user_version"), 1);
  EXPECT_EQ(query_int(library(), "SELECT COUNT(*) FROM schema_migrations"), 1);

  testing::CountingClock clock;
  open_and_close(*scripts_, clock);
  EXPECT_EQ(*clock.readings, 25);  // one ledger row per migration
  EXPECT_EQ(query_int(library(), "PRAGMA user_version"), 26);
  EXPECT_EQ(query_int(library(), "SELECT COUNT(*) FROM schema_migrations"), 26);
  EXPECT_EQ(query_int(library(), "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'step_26'"), 1);
  // Each row carries the time of its own migration.
  EXPECT_EQ(query_int(library(), "SELECT applied_at FROM schema_migrations WHERE version = 26"),
            1'700'000'000'000 + 25);
  EXPECT_EQ(ready_events().back()["fields"]["migrationApplied"], true);
}

TEST_F(OpenTest, InterruptedMigrationsResumeFromTheLastCommittedVersion) {
  open_and_close(*testing::provisional_scripts(4));  // version 5
  ASSERT_EQ(query_int(library(), "PRAGMA user_version"), 5);

  // Migrations 6, 7 and 8 read the clock once each; migration 9 finds it stopped.
  testing::CountingClock stopping;
  stopping.fail_on = 4;
  {
    auto db = open(stopping);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error(), "The test clock stopped.");
  }
  EXPECT_EQ(query_int(library(), "PRAGMA user_version"), 8);
  EXPECT_EQ(query_int(library(), "SELECT MAX(version) FROM schema_migrations"), 8);
  EXPECT_EQ(query_int(library(), "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'step_9'"), 0);
  const auto applied_8 =
      query_int(library(), "SELECT applied_at FROM schema_migrations WHERE version = 8");

  testing::CountingClock running;
  open_and_close(*scripts_, running);
  EXPECT_EQ(*running.readings, 18);  // migrations 9 to 26 only
  EXPECT_EQ(query_int(library(), "PRAGMA user_version"), 26);
  EXPECT_EQ(query_int(library(), "SELECT applied_at FROM schema_migrations WHERE version = 8"),
            applied_8);
}

TEST_F(OpenTest, FailedFreshInitializationLeavesTheFileEmpty) {
  testing::CountingClock stopping;
  stopping.fail_on = 10;  // the ledger stamp, then migrations 2 to 9 read it; 10 fails
  {
    auto db = open(stopping);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error(), "The test clock stopped.");
  }
  EXPECT_EQ(query_int(library(), "SELECT COUNT(*) FROM sqlite_schema"), 0);
  EXPECT_EQ(query_int(library(), "PRAGMA user_version"), 0);
  open_and_close(*scripts_);
  EXPECT_EQ(query_int(library(), "PRAGMA user_version"), 26);
}

// A copy of the provisional set with one byte of migration `version` changed but its stored
// checksum kept.
std::unique_ptr<release::ReleaseScripts> with_changed_byte(const release::ReleaseScripts& scripts,
                                                          std::int64_t version) {
  std::vector<release::ReleaseMigration> migrations(scripts.migrations().begin(),
                                                    scripts.migrations().end());
  auto& changed = migrations[static_cast<std::size_t>(version - 2)];
  changed.sql.back() = ' ';
  return std::make_unique<release::ReleaseScripts>(scripts.baseline_sql(), scripts.baseline_checksum(),
                                                   std::move(migrations));
}

TEST_F(OpenTest, AChangedScriptByteIsRefusedBeforeItRuns) {
  open_and_close(*testing::provisional_scripts(4));  // version 6
  auto changed = with_changed_byte(*scripts_, 7);
  {
    auto db = open(*changed);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error(), "Bundled release migration 7 checksum mismatch.");
  }
  EXPECT_EQ(query_int(library(), "PRAGMA user_version"), 6);
  EXPECT_EQ(query_int(library(), "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'step_7'"), 0);

  // During creation the whole transaction goes.
  testing::TempDir other;
  auto fresh = Database::open(other.file("library.sqlite3"), OpenOptions{changed.get(), {}});
  ASSERT_FALSE(fresh.has_value());
  EXPECT_EQ(fresh.error(), "Bundled release migration 7 checksum mismatch.");
  EXPECT_EQ(query_int(other.file("library.sqlite3"), "SELECT COUNT(*) FROM sqlite_schema"), 0);

  std::string baseline = scripts_->baseline_sql();
  baseline.back() = ' ';
  release::ReleaseScripts bad_baseline(baseline, scripts_->baseline_checksum(), {});
  testing::TempDir third;
  auto refused = Database::open(third.file("library.sqlite3"), OpenOptions{&bad_baseline, {}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Bundled release baseline checksum mismatch.");
}

TEST_F(OpenTest, AMigrationThatFailsOnTheLibrarysDataIsRolledBack) {
  open_and_close(*testing::provisional_scripts(6));  // version 8
  exec_file(library(), "INSERT INTO decks VALUES ('d1', 'Deck'); "
                       "INSERT INTO notes VALUES ('n1', 'd1', 'a', 1), ('n2', 'd1', 'b', 1);");
  // Migration 9 copies notes under one fixed id: harmless on an empty schema, a constraint
  // failure on a library with two notes.
  std::vector<release::ReleaseMigration> migrations(scripts_->migrations().begin(),
                                                    scripts_->migrations().end());
  migrations[7] = release::make_migration(
      9, "step_9",
      testing::provisional_migration_sql(9) +
          "INSERT INTO step_9 (id, note_id) SELECT 1, id FROM notes;\n");
  release::ReleaseScripts failing(scripts_->baseline_sql(), scripts_->baseline_checksum(),
                                  std::move(migrations));
  {
    auto db = open(failing);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error(),
              "Could not apply release migration 9: UNIQUE constraint failed: step_9.id");
  }
  EXPECT_EQ(query_int(library(), "PRAGMA user_version"), 8);
  EXPECT_EQ(query_int(library(), "SELECT COUNT(*) FROM schema_migrations"), 8);
  EXPECT_EQ(query_int(library(), "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'step_9'"), 0);
}

struct Refusal {
  const char* what;
  // SQL run on the file before opening; "{current}" first makes it a current library.
  bool start_current;
  const char* sql;
  const char* message;
};

TEST_F(OpenTest, RefusalsLeaveTheFileByteIdentical) {
  const Refusal refusals[] = {
      {"empty file with a schema version", false, "PRAGMA user_version = 5;",
       "An empty database has an unknown schema version. The database was not modified."},
      {"user tables without a lineage table", false, "CREATE TABLE cards (id TEXT);",
       "PRE_PUBLIC_DATABASE_REQUIRES_RESET: This database predates Varnel's public schema "
       "baseline. Stop Varnel, preserve a backup if needed, and run scripts/reset-pre-public-data "
       "with the exact application data directory. The database was not modified."},
      // LIKE's "_" matches any character: only names that begin "sqlite_" are SQLite's own.
      {"a user table whose name begins with sqlite", false, "CREATE TABLE sqlitex_cards (id TEXT);",
       "PRE_PUBLIC_DATABASE_REQUIRES_RESET: This database predates Varnel's public schema "
       "baseline. Stop Varnel, preserve a backup if needed, and run scripts/reset-pre-public-data "
       "with the exact application data directory. The database was not modified."},
      {"lineage table without a lineage row", false,
       "CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
       "This database belongs to an unsupported schema lineage (missing). The database was not "
       "modified."},
      {"lineage in other letter case", false,
       "CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO schema_metadata VALUES ('schema_lineage', 'Varnel-Release-V1');",
       "This database belongs to an unsupported schema lineage (Varnel-Release-V1). The database "
       "was not modified."},
      {"public lineage", false,
       "CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
       "INSERT INTO schema_metadata VALUES ('schema_lineage', 'varnel-public-v1');",
       "This database belongs to the public schema lineage, which this Varnel build cannot "
       "convert. The database was not modified."},
      {"newer release schema", true, "PRAGMA user_version = 27;",
       "Release schema 27 is not supported by this Varnel build."},
      {"ledger longer than the version", true, "PRAGMA user_version = 25;",
       "The release migration ledger does not match SQLite user_version. The database was not "
       "modified."},
      {"two ledger names swapped", true,
       "UPDATE schema_migrations SET name = CASE version WHEN 7 THEN 'step_8' ELSE 'step_7' END "
       "WHERE version IN (7, 8);",
       "Release migration 7 does not match this Varnel build. The database was not modified."},
      {"another baseline checksum", true,
       "UPDATE schema_migrations SET checksum = upper(checksum) WHERE version = 1;",
       "The release baseline ledger does not match this Varnel build. The database was not "
       "modified."},
      {"a legacy repair row", true, "INSERT INTO data_repairs VALUES (1, 'repair', 'x', 0, 0);",
       "The release repair ledger contains an unsupported repair. The database was not modified."},
      {"another lineage value in a release ledger", true,
       "UPDATE schema_metadata SET value = 'varnel-release-v2';",
       "This database belongs to an unsupported schema lineage (varnel-release-v2). The database "
       "was not modified."},
      {"a foreign-key violation", true,
       "INSERT INTO decks VALUES ('d1', 'Deck');"
       "INSERT INTO notes VALUES ('n1', 'd1', 'kept', 1), ('n2', 'gone', 'orphan', 1);",
       "The migrated database contains an invalid foreign-key reference in table notes at row 2."},
      {"a failed integrity check", true,
       "INSERT INTO decks VALUES ('d1', 'Deck');"
       "PRAGMA ignore_check_constraints = ON;"
       "INSERT INTO notes VALUES ('n1', 'd1', 'bad revision', 0);",
       "SQLite integrity_check failed: CHECK constraint failed in notes"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    std::error_code ignored;
    std::filesystem::remove(library(), ignored);
    if (refusal.start_current) open_and_close(*scripts_);
    exec_file(library(), refusal.sql);
    const std::string before = read_bytes(library());
    const std::string journal_mode = query_texts(library(), "PRAGMA journal_mode").at(0);
    {
      auto db = open();
      ASSERT_FALSE(db.has_value());
      EXPECT_EQ(db.error(), refusal.message);
    }
    EXPECT_EQ(read_bytes(library()), before);
    EXPECT_FALSE(std::filesystem::exists(library().string() + "-wal"));
    EXPECT_EQ(query_texts(library(), "PRAGMA journal_mode").at(0), journal_mode);
  }
}

// A view whose rows never end, in the place of a table that opening reads.
std::string endless_view(const std::string& table, const std::string& columns,
                         const std::string& row) {
  return "DROP TABLE " + table + "; CREATE VIEW " + table + "(" + columns +
         ") AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT " + row +
         " FROM r;";
}

TEST_F(OpenTest, ALedgerThatIsNoPlainTableIsRefusedWithoutBeingRead) {
  const varnel::testing::Watchdog watchdog(std::chrono::seconds(120), "opening hostile libraries");
  const std::string ledger_columns = "version, name, checksum, applied_at";
  const std::string ledger_row = "n, 'step', 'checksum', 0";
  const std::string not_ours =
      "The release schema does not match this Varnel build (table schema_migrations). The "
      "database was not modified.";
  struct Hostile {
    std::string what;
    std::string sql;
    std::string message;
  };
  const Hostile refusals[] = {
      {"the migration ledger is an endless view",
       endless_view("schema_migrations", ledger_columns, ledger_row), not_ours},
      {"the migration ledger is an endless view at an older version",
       endless_view("schema_migrations", ledger_columns, ledger_row) + "PRAGMA user_version = 20;",
       not_ours},
      {"the repair ledger is an endless view",
       endless_view("data_repairs", ledger_columns + ", changed_rows", ledger_row + ", 0"),
       "The release schema does not match this Varnel build (table data_repairs). The database "
       "was not modified."},
      {"the repair ledger is a virtual table",
       "DROP TABLE data_repairs; CREATE VIRTUAL TABLE data_repairs USING fts5(name);",
       "The release schema does not match this Varnel build (table data_repairs). The database "
       "was not modified."},
      {"the lineage table is an endless view",
       endless_view("schema_metadata", "key, value", "'schema_lineage', 'varnel-release-v1'"),
       "PRE_PUBLIC_DATABASE_REQUIRES_RESET: This database predates Varnel's public schema "
       "baseline. Stop Varnel, preserve a backup if needed, and run scripts/reset-pre-public-data "
       "with the exact application data directory. The database was not modified."},
  };
  for (const Hostile& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    std::error_code ignored;
    std::filesystem::remove(library(), ignored);
    open_and_close(*scripts_);
    exec_file(library(), refusal.sql);
    const std::string before = read_bytes(library());
    {
      auto db = open();
      ASSERT_FALSE(db.has_value());
      EXPECT_EQ(db.error(), refusal.message);
    }
    EXPECT_EQ(read_bytes(library()), before);
  }
}

TEST_F(OpenTest, AnOpenLibraryRunsItsOwnQueriesWithoutTheWorkLimitOfOpening) {
  const auto size = [&] { open_and_close(*scripts_); return std::filesystem::file_size(library()); }();
  const std::uint64_t opening_limit = sqlite::kUntrustedBaseWork + size * sqlite::kUntrustedWorkPerByte;
  // About 17 instructions per row: this count needs more than opening allowed.
  const std::int64_t rows = static_cast<std::int64_t>(opening_limit / 16);
  auto db = open();
  ASSERT_TRUE(db.has_value()) << db.error();
  auto counted = db->with_connection([&](sqlite::Connection& c) -> Result<std::int64_t> {
    auto statement = c.prepare(
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < ?1) "
        "SELECT COUNT(*) FROM r");
    if (!statement) return fail(sqlite::database_error(statement.error()));
    if (auto bound = statement->bind(1, rows); !bound) return fail(sqlite::database_error(bound.error()));
    auto row = statement->step();
    if (!row) return fail(sqlite::database_error(row.error()));
    return sqlite::or_database_error(statement->integer(0));
  });
  ASSERT_TRUE(counted.has_value()) << counted.error().message;
  EXPECT_EQ(*counted, rows);
}

TEST_F(OpenTest, AnInstalledPayloadCheckCanRefuseTheLibrary) {
  open_and_close(*scripts_);
  payloads_.install(
      release::PayloadCheck::kNotesAndAttempts,
      [](sqlite::Connection& c) -> StepResult<void> {
        if (query_int(c, "SELECT COUNT(*) FROM notes") > 0) {
          return unexpected(std::string("Note n1 has unsupported or corrupt stored content."));
        }
        return {};
      });
  open_and_close(*scripts_);  // no notes yet
  exec_file(library(), "INSERT INTO decks VALUES ('d1', 'Deck'); "
                       "INSERT INTO notes VALUES ('n1', 'd1', 'body', 1);");
  auto db = open();
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error(), "Note n1 has unsupported or corrupt stored content.");
  // Without the check the same library opens.
  auto unchecked = Database::open(library(), OpenOptions{scripts_.get(), {}});
  EXPECT_TRUE(unchecked.has_value());
}

TEST_F(OpenTest, AnIncompleteScriptSetIsRefused) {
  std::vector<release::ReleaseMigration> migrations(scripts_->migrations().begin(),
                                                    scripts_->migrations().end());
  migrations.erase(migrations.begin() + 3);  // no version 5
  release::ReleaseScripts gap(scripts_->baseline_sql(), scripts_->baseline_checksum(),
                              std::move(migrations));
  auto db = open(gap);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error(),
            "The bundled release schema is incomplete: release migration 5 is missing (the next "
            "one is 6 step_6).");
  EXPECT_FALSE(std::filesystem::exists(library()));
}

TEST_F(OpenTest, AFileThatIsNoDatabaseIsRefusedUnchanged) {
  {
    std::ofstream out(library(), std::ios::binary);
    out << std::string(4096, 'x');
  }
  const std::string before = read_bytes(library());
  auto db = open();
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error(), "Could not inspect the schema lineage table: file is not a database");
  EXPECT_EQ(read_bytes(library()), before);
}

TEST_F(OpenTest, UnopenablePathIsReported) {
  auto db = Database::open(dir_.path() / "missing-folder" / "library.sqlite3",
                           OpenOptions{scripts_.get(), {}});
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error(), "Could not open the local SQLite database: unable to open database file");
}

}  // namespace
}  // namespace varnel::library
