// The connection wrapper: serialised access, the completion event and lock poisoning.

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/foundation/tests/log_test_support.hpp"
#include "library/database/database.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library {
namespace {

using testing::query_int;

class ConnectionTest : public varnel::testing::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    ::setenv("VARNEL_LOG", "debug", 1);
    open_log();
    ::unsetenv("VARNEL_LOG");
    scripts_ = testing::provisional_scripts();
    auto db = Database::open(dir_.file("library.sqlite3"), OpenOptions{scripts_.get(), {}});
    ASSERT_TRUE(db.has_value()) << db.error();
    db_.emplace(std::move(*db));
  }

  testing::TempDir dir_;
  std::unique_ptr<release::ReleaseScripts> scripts_;
  std::optional<Database> db_;
};

TEST_F(ConnectionTest, ReturnsTheFunctionsResultAndReportsTheCall) {
  auto count = db_->with_connection([](sqlite::Connection& c) -> Result<std::int64_t> {
    return query_int(c, "SELECT COUNT(*) FROM app_settings");
  });
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 1);

  auto refused = db_->with_connection([](sqlite::Connection&) -> Result<std::int64_t> {
    return fail("deck_not_found", "The deck was not found.");
  });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), CommandError("deck_not_found", "The deck was not found."));
  // A returned error is an answer, not a fault: the lock stays usable.
  EXPECT_FALSE(db_->poisoned());
  EXPECT_TRUE(db_->with_connection([](sqlite::Connection&) -> Result<void> { return {}; }));

  const auto completed = events_named("database_operation_completed");
  ASSERT_EQ(completed.size(), 3u);
  EXPECT_EQ(completed[0]["level"], "debug");
  EXPECT_EQ(completed[0]["target"], "varnel.database.connection");
  EXPECT_EQ(completed[0]["message"], "A local database operation completed.");
  EXPECT_EQ(varnel::testing::keys_of(completed[0]["fields"]),
            (std::vector<std::string>{"connectionWaitMicros", "executionMicros", "failed"}));
  EXPECT_TRUE(completed[0]["fields"]["executionMicros"].is_number_unsigned());
  EXPECT_EQ(completed[0]["fields"]["failed"], false);
  EXPECT_EQ(completed[1]["fields"]["failed"], true);
  EXPECT_EQ(completed[2]["fields"]["failed"], false);
}

TEST_F(ConnectionTest, AnEscapedExceptionPoisonsTheLockForGood) {
  EXPECT_THROW(db_->with_connection([](sqlite::Connection&) -> Result<void> {
    throw std::runtime_error("a bug");
  }),
               std::runtime_error);
  EXPECT_TRUE(db_->poisoned());

  const Database copy = *db_;  // every holder shares the one lock
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool ran = false;
    auto refused = copy.with_connection([&](sqlite::Connection&) -> Result<void> {
      ran = true;
      return {};
    });
    EXPECT_FALSE(ran);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), CommandError("database_lock_poisoned",
                                            "The local database lock could not be acquired. "
                                            "Restart Varnel."));
  }
  // Neither the faulty call nor the refused ones emit a completion event.
  EXPECT_TRUE(events_named("database_operation_completed").empty());
}

TEST_F(ConnectionTest, CallsFromManyThreadsAreSerialised) {
  ASSERT_TRUE(db_->with_connection([](sqlite::Connection& c) -> Result<void> {
    return sqlite::or_database_error(c.execute("CREATE TABLE counter (n INTEGER NOT NULL); "
                                               "INSERT INTO counter VALUES (0);"));
  }));
  constexpr int kThreads = 8;
  constexpr int kCalls = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < kCalls; ++i) {
        // A read followed by a write: lost updates would show if two calls overlapped.
        auto done = db_->with_connection([](sqlite::Connection& c) -> Result<void> {
          auto transaction = sqlite::ImmediateTransaction::begin(c);
          if (!transaction) return fail(sqlite::database_error(transaction.error()));
          const std::int64_t n = query_int(c, "SELECT n FROM counter");
          auto update = c.prepare("UPDATE counter SET n = ?1");
          if (!update) return fail(sqlite::database_error(update.error()));
          if (auto bound = update->bind(1, n + 1); !bound) return fail(sqlite::database_error(bound.error()));
          if (auto ran = update->run(); !ran) return fail(sqlite::database_error(ran.error()));
          return sqlite::or_database_error(transaction->commit());
        });
        EXPECT_TRUE(done.has_value());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto total = db_->with_connection([](sqlite::Connection& c) -> Result<std::int64_t> {
    return query_int(c, "SELECT n FROM counter");
  });
  ASSERT_TRUE(total.has_value());
  EXPECT_EQ(*total, kThreads * kCalls);
}

TEST_F(ConnectionTest, TheConnectionLivesAsLongAsAnyHolder) {
  Database copy = *db_;
  db_.reset();
  auto count = copy.with_connection([](sqlite::Connection& c) -> Result<std::int64_t> {
    return query_int(c, "PRAGMA user_version");
  });
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 26);
}

}  // namespace
}  // namespace varnel::library
