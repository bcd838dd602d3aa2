#include "app/platform/identifiers.hpp"

#include <sqlite3.h>

#include "library/database/sqlite.hpp"

#include <set>

#include <gtest/gtest.h>

#include "app/platform/tests/platform_test_support.hpp"

namespace varnel::platform {
namespace {

TEST(EntityId, ValidationTable) {
  struct Case {
    std::string id;
    bool valid;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef", true},
      {"0123456789ABCDEF0123456789abcdef", true},  // mixed case is accepted on input
      {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true},
      {"0123456789abcdef0123456789abcde", false},    // 31
      {"0123456789abcdef0123456789abcdef0", false},  // 33
      {"", false},
      {"0123456789abcdef0123456789abcdeg", false},
      {"0123456789abcdef-123456789abcdef", false},
      {"0123456789abcdef0123456789abcde ", false},
      {"../../../../../../../../etc/pass", false},
      {std::string("0123456789abcdef0123456789abcde\0", 32), false},
      {"0123456789abcdef0123456789abcd\xc3\xa9", false},  // 32 bytes, not ASCII
  };
  for (const Case& c : cases) {
    auto result = validate_entity_id(c.id, "restore transaction");
    EXPECT_EQ(static_cast<bool>(result), c.valid) << '"' << c.id << '"';
    if (!result) {
      EXPECT_EQ(result.error(), CommandError("invalid_identifier",
                                             "The restore transaction identifier is invalid."));
    }
  }
}

TEST(EntityId, GeneratedIdentifiersAreLowerCaseHexAndDistinct) {
  testing::TempDir dir;
  auto db = library::sqlite::Connection::open((dir / "library.sqlite3").string(),
                                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db) << db.error().message;
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto id = generate_id(*db);
    ASSERT_TRUE(id) << id.error();
    ASSERT_TRUE(is_entity_id(*id)) << *id;
    EXPECT_EQ(id->find_first_of("ABCDEF"), std::string::npos) << *id;
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(EntityId, DatabaseFailureIsTheDatabaseError) {
  auto db = library::sqlite::Connection::open_memory();
  ASSERT_TRUE(db);
  // A connection that may not call randomblob cannot prepare the statement.
  sqlite3_set_authorizer(
      db->raw(),
      [](void*, int action, const char*, const char* function, const char*, const char*) {
        const bool randomblob = action == SQLITE_FUNCTION && function != nullptr &&
                                std::string_view(function) == "randomblob";
        return randomblob ? SQLITE_DENY : SQLITE_OK;
      },
      nullptr);
  auto id = generate_id(*db);
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().code, "database_error");
  EXPECT_EQ(id.error().message,
            "The local database operation failed. See the varnel diagnostic log for details.");
}

TEST(CurrentTime, ComesFromTheProcessClock) {
  auto now = unix_time_millis();
  ASSERT_TRUE(now) << now.error();
  // 2024-01-01 and 2100-01-01: a plausible wall clock in milliseconds.
  EXPECT_GT(*now, 1'704'067'200'000);
  EXPECT_LT(*now, 4'102'444'800'000);
}

}  // namespace
}  // namespace varnel::platform
