#pragma once

// Shared helpers of the database core's tests: temporary folders, raw file bytes, direct SQL
// on a library file, and a small provisional release schema (a baseline and 25 migrations)
// that exercises the machinery independently of the real scripts.

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/database/release_scripts.hpp"
#include "library/database/sqlite.hpp"

namespace varnel::library::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varnel-database-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = made != nullptr ? made : "";
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plain read-write connection to a file, for preparing fixtures and inspecting results.
inline sqlite::Connection raw_open(const std::filesystem::path& path) {
  auto connection = sqlite::Connection::open(
      path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  EXPECT_TRUE(connection.has_value()) << (connection ? "" : connection.error().message);
  return connection ? std::move(*connection) : sqlite::Connection();
}

inline void exec(sqlite::Connection& connection, const std::string& sql) {
  auto ran = connection.execute(sql);
  ASSERT_TRUE(ran.has_value()) << sql << ": " << (ran ? "" : ran.error().message);
}

inline void exec_file(const std::filesystem::path& path, const std::string& sql) {
  auto connection = raw_open(path);
  exec(connection, sql);
}

inline std::int64_t query_int(sqlite::Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement.has_value()) << sql;
  if (!statement) return -1;
  auto row = statement->step();
  EXPECT_TRUE(row.has_value() && *row) << sql;
  if (!row || !*row) return -1;
  auto value = statement->integer(0);
  EXPECT_TRUE(value.has_value()) << sql;
  return value ? *value : -1;
}

inline std::int64_t query_int(const std::filesystem::path& path, const std::string& sql) {
  auto connection = raw_open(path);
  return query_int(connection, sql);
}

inline std::vector<std::string> query_texts(sqlite::Connection& connection, const std::string& sql) {
  std::vector<std::string> out;
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement.has_value()) << sql;
  if (!statement) return out;
  for (;;) {
    auto row = statement->step();
    EXPECT_TRUE(row.has_value()) << sql;
    if (!row || !*row) break;
    auto text = statement->text(0);
    EXPECT_TRUE(text.has_value()) << sql;
    out.push_back(text ? *text : "");
  }
  return out;
}

inline std::vector<std::string> query_texts(const std::filesystem::path& path, const std::string& sql) {
  auto connection = raw_open(path);
  return query_texts(connection, sql);
}

// The ledger tables exactly as the real baseline declares them.
inline constexpr const char* kLedgerTables = R"sql(
CREATE TABLE schema_metadata (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) STRICT;
CREATE TABLE schema_migrations (
  version INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  checksum TEXT NOT NULL,
  applied_at INTEGER NOT NULL
) STRICT;
CREATE TABLE data_repairs (
  version INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  checksum TEXT NOT NULL,
  applied_at INTEGER NOT NULL,
  changed_rows INTEGER NOT NULL DEFAULT 0 CHECK (changed_rows >= 0)
) STRICT;
)sql";

// A small schema with what the checks care about: foreign keys, a CHECK constraint, an index,
// a full-text table fed by a trigger, and a seeded row.
inline std::string provisional_baseline() {
  return std::string("PRAGMA foreign_keys = ON;\n") + kLedgerTables + R"sql(
CREATE TABLE decks (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL
) STRICT;
CREATE TABLE notes (
  id TEXT PRIMARY KEY,
  deck_id TEXT NOT NULL REFERENCES decks(id),
  body TEXT NOT NULL,
  revision INTEGER NOT NULL CHECK (revision >= 1)
) STRICT;
CREATE INDEX notes_deck_idx ON notes(deck_id);
CREATE VIRTUAL TABLE card_search_fts USING fts5(body);
CREATE TRIGGER notes_search_after_insert AFTER INSERT ON notes BEGIN
  INSERT INTO card_search_fts(rowid, body) VALUES (new.rowid, new.body);
END;
CREATE TABLE app_settings (
  key TEXT PRIMARY KEY,
  value_json TEXT NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;
INSERT INTO app_settings (key, value_json, updated_at) VALUES ('theme', '"dark"', 0);
)sql";
}

inline std::string provisional_migration_sql(std::int64_t version) {
  const std::string v = std::to_string(version);
  std::string sql = "CREATE TABLE step_" + v +
                    " (\n  id INTEGER PRIMARY KEY,\n  note_id TEXT REFERENCES notes(id)\n) STRICT;\n";
  if (version % 2 == 0) sql += "CREATE INDEX step_" + v + "_note ON step_" + v + "(note_id);\n";
  return sql;
}

// The provisional schema with its first migration_count migrations (versions 2 and up).
// Sets with fewer migrations hold the same texts, so a library made with one is a valid older
// library for a longer one.
inline std::unique_ptr<release::ReleaseScripts> provisional_scripts(int migration_count = 25) {
  std::vector<release::ReleaseMigration> migrations;
  for (std::int64_t version = 2; version < 2 + migration_count; ++version) {
    migrations.push_back(release::make_migration(version, "step_" + std::to_string(version),
                                                 provisional_migration_sql(version)));
  }
  std::string baseline = provisional_baseline();
  std::string checksum = release::script_checksum(baseline);
  return std::make_unique<release::ReleaseScripts>(std::move(baseline), std::move(checksum),
                                                   std::move(migrations));
}

// A clock that counts its readings and fails on the given one (1-based), if any.
struct CountingClock {
  std::shared_ptr<int> readings = std::make_shared<int>(0);
  std::optional<int> fail_on;

  Expected<std::int64_t, std::string> operator()() const {
    const int reading = ++*readings;
    if (fail_on && reading == *fail_on) return unexpected(std::string("The test clock stopped."));
    return 1'700'000'000'000 + reading;
  }
};

// The folder of the repository (for reading the schema sources).
inline std::filesystem::path source_root() {
  if (const char* dir = std::getenv("VARNEL_SOURCE_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

}  // namespace varnel::library::testing
