#include "app/platform/asset_lookup.hpp"

#include <sqlite3.h>

#include "library/database/sqlite.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/platform/tests/platform_test_support.hpp"

namespace varnel::platform::asset_protocol {
namespace {

namespace fs = std::filesystem;

fs::path source_dir() {
  if (const char* dir = std::getenv("VARNEL_SOURCE_DIR")) return dir;
  return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

std::string id_of(char c) { return std::string(32, c); }

// A library database file with the release schema of documents and assets.
class AssetLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = library::sqlite::Connection::open((dir_ / "library.sqlite3").string(),
                                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened) << opened.error().message;
    db_ = std::move(*opened);
    std::ifstream schema(source_dir() / "library/schema/release/baseline/20-documents.sql");
    ASSERT_TRUE(schema) << "the documents schema is missing under " << source_dir();
    std::stringstream text;
    text << schema.rdbuf();
    exec(text.str());
    exec(R"sql(
      INSERT INTO asset_drafts (id, purpose, created_at, updated_at, expires_at, committed_at, canceled_at)
      VALUES ('dddddddddddddddddddddddddddddd01', 'card', 1, 1, 9, NULL, NULL),
             ('dddddddddddddddddddddddddddddd02', 'card', 1, 1, 9, 5, NULL),
             ('dddddddddddddddddddddddddddddd03', 'card', 1, 1, 9, NULL, 5);
      INSERT INTO assets (id, original_filename, mime_type, byte_size, relative_path, created_at,
                          deleted_at, lifecycle_state, draft_id, staged_relative_path)
      VALUES ('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', 'a.png', 'image/png', 10, 'assets/images/a.png', 1, NULL, 'ready', NULL, NULL),
             ('bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb', 'b.png', 'image/png', 11, 'assets/images/b.png', 1, NULL, 'staged', 'dddddddddddddddddddddddddddddd01', 'assets/staging/b.png.stage'),
             ('cccccccccccccccccccccccccccccccc', 'c.png', 'image/png', 12, 'assets/images/c.png', 1, NULL, 'staged', 'dddddddddddddddddddddddddddddd02', 'assets/staging/c.png.stage'),
             ('eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee', 'e.png', 'image/png', 13, 'assets/images/e.png', 1, NULL, 'staged', 'dddddddddddddddddddddddddddddd03', 'assets/staging/e.png.stage'),
             ('ffffffffffffffffffffffffffffffff', 'f.png', 'image/png', 14, 'assets/images/f.png', 1, NULL, 'staged', NULL, 'assets/staging/f.png.stage'),
             ('11111111111111111111111111111111', 'g.png', 'image/png', 15, 'assets/images/g.png', 1, 7, 'ready', NULL, NULL),
             ('22222222222222222222222222222222', 'h.mp3', 'audio/mpeg', 16, 'assets/images/h.mp3', 1, NULL, 'quarantined', NULL, NULL);
    )sql");
  }
  void exec(const std::string& sql) {
    auto done = db_.execute(sql);
    ASSERT_TRUE(done) << done.error().message;
  }

  testing::TempDir dir_;
  library::sqlite::Connection db_;
};

TEST_F(AssetLookup, PathByLifecycle) {
  struct Case {
    std::string id;
    bool row;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {id_of('a'), true, "assets/images/a.png"},
      {id_of('b'), true, "assets/staging/b.png.stage"},  // staged, draft open
      {id_of('c'), true, std::nullopt},                  // draft committed
      {id_of('e'), true, std::nullopt},                  // draft cancelled
      {id_of('f'), true, std::nullopt},                  // staged without a draft
      {id_of('1'), false, std::nullopt},                 // deleted
      {id_of('2'), true, std::nullopt},                  // quarantined
      {id_of('A'), false, std::nullopt},                 // looked up exactly as given
      {"x' OR '1'='1", false, std::nullopt},             // bound, never spliced into the SQL
  };
  for (const Case& c : cases) {
    auto found = lookup_asset(db_, c.id);
    ASSERT_TRUE(found) << c.id << ": " << found.error();
    ASSERT_EQ(found->has_value(), c.row) << c.id;
    if (*found) {
      EXPECT_EQ((*found)->relative_path, c.path) << c.id;
    }
  }
  auto ready = lookup_asset(db_, id_of('a'));
  EXPECT_EQ((*ready)->mime_type, "image/png");
  EXPECT_EQ((*ready)->byte_size, 10);
}

TEST_F(AssetLookup, DatabaseFailureIsReported) {
  exec("DROP TABLE assets");
  auto found = lookup_asset(db_, id_of('a'));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().code, "database_error");
}

}  // namespace
}  // namespace varnel::platform::asset_protocol
