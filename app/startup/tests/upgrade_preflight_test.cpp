#include "app/startup/upgrade_preflight.hpp"

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "app/foundation/tests/watchdog.hpp"
#include "app/startup/tests/temp_dir.hpp"
#include "library/database/database.hpp"

namespace varnel::app::startup::upgrade {
namespace {

namespace fs = std::filesystem;
using library::release::PayloadValidators;
using testing::TempDir;

// Creates a database file with the given SQL run on it.
void make_database(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::string refusal_of(const Outcome& outcome) {
  const auto* refusal = std::get_if<Refusal>(&outcome);
  return refusal ? refusal->message : std::string("(no refusal)");
}

class Preflight : public ::testing::Test {
 protected:
  fs::path database() const { return dir_.path() / "library.sqlite3"; }
  TempDir dir_;
};

TEST_F(Preflight, FreshAndEmptyLibrariesNeedNoUpgrade) {
  EXPECT_TRUE(std::holds_alternative<std::monostate>(inspect(database(), PayloadValidators::none())));
  std::ofstream(database()).close();  // zero bytes: no schema objects, version 0
  EXPECT_TRUE(std::holds_alternative<std::monostate>(inspect(database(), PayloadValidators::none())));
}

TEST_F(Preflight, JournalsAndTheDatabaseMustBeRegularFiles) {
  std::ofstream(dir_.path() / "library.sqlite3-shm").close();
  EXPECT_EQ(refusal_of(inspect(database(), PayloadValidators::none())),
            "The library database is missing but its journal exists. Preserve the recovery files.");
  fs::remove(dir_.path() / "library.sqlite3-shm");

  make_database(dir_.path() / "elsewhere.sqlite3", "CREATE TABLE t (x)");
  fs::create_symlink(dir_.path() / "elsewhere.sqlite3", database());
  EXPECT_EQ(refusal_of(inspect(database(), PayloadValidators::none())),
            "A library database must be a regular file, not a symbolic link.");

  fs::create_symlink(dir_.path() / "elsewhere.sqlite3", dir_.path() / "library.sqlite3-wal");
  EXPECT_EQ(refusal_of(inspect(database(), PayloadValidators::none())),
            "Library journals must be regular files, not symbolic links.");
}

TEST_F(Preflight, LibrariesWithoutMetadataAreRefused) {
  // A table whose name only looks like one of SQLite's own ("sqlite" then any character) still
  // makes the file a library of objects.
  for (const char* sql : {"CREATE TABLE cards (id TEXT); PRAGMA user_version = 7;",
                          "CREATE TABLE sqlitex_cards (id TEXT);"}) {
    fs::remove(database());
    make_database(database(), sql);
    EXPECT_EQ(refusal_of(inspect(database(), PayloadValidators::none())),
              "PRE_PUBLIC_DATABASE_REQUIRES_RESET: This library requires explicit pre-public "
              "recovery. No upgrade was attempted.")
        << sql;
  }
}

TEST_F(Preflight, EmptyFileWithAVersionIsRefused) {
  make_database(database(), "PRAGMA user_version = 3;");
  EXPECT_EQ(refusal_of(inspect(database(), PayloadValidators::none())), "An empty library has an unsupported schema version.");
}

TEST_F(Preflight, CurrentReleaseNeedsNoUpgradeAndNothingIsWritten) {
  {
    auto opened = library::Database::open(database());
    ASSERT_TRUE(opened) << opened.error();
  }
  const auto before = fs::last_write_time(database());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(inspect(database(), PayloadValidators::none())));
  EXPECT_EQ(fs::last_write_time(database()), before);
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Preflight, AnOlderLibraryWhoseLedgerIsAnEndlessViewIsRefusedUnread) {
  const varnel::testing::Watchdog watchdog(std::chrono::seconds(120), "the preflight of a hostile library");
  {
    auto opened = library::Database::open(database());
    ASSERT_TRUE(opened) << opened.error();
  }
  make_database(database(),
                "DROP TABLE schema_migrations;"
                "CREATE VIEW schema_migrations(version, name, checksum, applied_at) AS "
                "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                "SELECT n, 'step', 'checksum', 0 FROM r;"
                "PRAGMA user_version = 20;");
  const std::string before = bytes_of(database());
  EXPECT_EQ(refusal_of(inspect(database(), PayloadValidators::none())),
            "The release schema does not match this Varnel build (table schema_migrations). The "
            "database was not modified.");
  EXPECT_EQ(bytes_of(database()), before);
}

// Every entry of a folder with its size and a hash of its bytes.
std::map<std::string, std::pair<std::size_t, std::size_t>> folder_contents(const fs::path& folder) {
  std::map<std::string, std::pair<std::size_t, std::size_t>> contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string bytes = bytes_of(entry.path());
    contents[entry.path().filename().string()] = {bytes.size(), std::hash<std::string>{}(bytes)};
  }
  return contents;
}

// Leaves the library as a crash would after `sql` committed: the file as it was before, and
// beside it the write-ahead log that holds the transaction.
void leave_in_log(const fs::path& library, const char* sql) {
  const fs::path image = library.parent_path() / "crash-image";
  fs::create_directories(image);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(library.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0;", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  fs::copy_file(library, image / "db");
  fs::copy_file(library.string() + "-wal", image / "wal");
  sqlite3_close(db);
  fs::copy_file(image / "db", library, fs::copy_options::overwrite_existing);
  fs::copy_file(image / "wal", library.string() + "-wal", fs::copy_options::overwrite_existing);
  fs::remove_all(image);
}

TEST_F(Preflight, NothingBesideTheLibraryIsCreatedOrChanged) {
  {
    auto opened = library::Database::open(database());
    ASSERT_TRUE(opened) << opened.error();
  }
  // A current library needs nothing; an unsupported version is refused at once; a version below
  // the current one is refused only after the whole file was read.
  make_database(database(), "PRAGMA user_version = 99;");
  for (const char* sql : {"PRAGMA user_version = 26;", "PRAGMA user_version = 99;",
                          "PRAGMA user_version = 25; DELETE FROM schema_migrations WHERE version = 26;"}) {
    make_database(database(), sql);
    const auto before = folder_contents(dir_.path());
    ASSERT_EQ(before.size(), 1u) << sql;
    (void)inspect(database(), PayloadValidators::none());
    EXPECT_EQ(folder_contents(dir_.path()), before) << sql;
  }
}

TEST_F(Preflight, CommittedWorkInALogLeftByACrashIsRead) {
  {
    auto opened = library::Database::open(database());
    ASSERT_TRUE(opened) << opened.error();
  }
  make_database(database(), "PRAGMA user_version = 99;");
  leave_in_log(database(), "PRAGMA user_version = 26;");
  const auto before = folder_contents(dir_.path());
  // The file alone says 99, which is refused; with its log it is the current release.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(inspect(database(), PayloadValidators::none())))
      << refusal_of(inspect(database(), PayloadValidators::none()));
  EXPECT_EQ(folder_contents(dir_.path()), before);
}

TEST_F(Preflight, ALogOfAnotherDatabaseIsNamedAsTheCause) {
  {
    auto opened = library::Database::open(database());
    ASSERT_TRUE(opened) << opened.error();
  }
  const fs::path other = dir_.path() / "elsewhere" / "other.sqlite3";
  fs::create_directories(other.parent_path());
  make_database(other, "PRAGMA journal_mode = WAL; CREATE TABLE cards (id TEXT);");
  leave_in_log(other, "CREATE TABLE decks (id TEXT); INSERT INTO cards VALUES ('c1');");
  fs::copy_file(other.string() + "-wal", database().string() + "-wal");
  fs::remove_all(other.parent_path());
  const auto before = folder_contents(dir_.path());

  const std::string refusal = refusal_of(inspect(database(), PayloadValidators::none()));
  EXPECT_EQ(refusal,
            "The write-ahead log library.sqlite3-wal beside the library does not belong to it: "
            "the library file alone is sound, but read with that log it is refused "
            "(PRE_PUBLIC_DATABASE_REQUIRES_RESET: This library requires explicit pre-public "
            "recovery. No upgrade was attempted.). Move library.sqlite3-wal out of the library "
            "folder, keeping a copy, and start Varnel again. Nothing was changed.");
  EXPECT_EQ(folder_contents(dir_.path()), before);
}

TEST_F(Preflight, UnknownLineageIsRefusedWithTheIdentityMessage) {
  make_database(database(),
                "CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                "INSERT INTO schema_metadata VALUES ('schema_lineage', 'someone-else-v1');");
  EXPECT_EQ(refusal_of(inspect(database(), PayloadValidators::none())),
            "The backup does not have a supported Varnel schema lineage.");
}

TEST(PreflightIntegrity, ForeignKeyViolationIsRefused) {
  TempDir dir;
  const fs::path path = dir.path() / "broken.sqlite3";
  make_database(path,
                "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id));"
                "INSERT INTO child VALUES (5);");
  auto connection = library::sqlite::Connection::open(path.string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(connection);
  auto verified = verify_integrity(*connection);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error(), "The pre-upgrade library contains an invalid relationship.");
}

TEST(UpgradePlanJson, KeepsItsKeyOrder) {
  UpgradePlan plan{"varnel-release-v1", 25, "varnel-release-v1", 26};
  EXPECT_EQ(*json::to_compact(json::encode(plan)),
            R"({"sourceLineage":"varnel-release-v1","sourceVersion":25,)"
            R"("targetLineage":"varnel-release-v1","targetVersion":26})");
}

}  // namespace
}  // namespace varnel::app::startup::upgrade
