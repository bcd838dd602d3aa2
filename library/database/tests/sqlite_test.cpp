#include "library/database/sqlite.hpp"

#include <gtest/gtest.h>

#include "app/foundation/error_json.hpp"
#include "app/foundation/tests/log_test_support.hpp"
#include "app/foundation/tests/watchdog.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library::sqlite {
namespace {

using testing::exec;
using testing::query_int;

Connection memory() {
  auto connection = Connection::open_memory();
  EXPECT_TRUE(connection.has_value());
  return std::move(*connection);
}

TEST(Sqlite, BindsAndReadsEveryTypeStrictly) {
  Connection db = memory();
  exec(db, "CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n TEXT)");
  auto insert = db.prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)");
  ASSERT_TRUE(insert.has_value());
  const std::byte bytes[] = {std::byte{0}, std::byte{0xff}, std::byte{7}};
  // Text with an embedded NUL and a quote travels as a value, never as SQL.
  const std::string text("it's\0here", 9);
  ASSERT_TRUE(insert->bind_all(std::int64_t{1} << 40, 2.5, text, BlobRef{bytes},
                               std::optional<std::string>())
                  .has_value());
  ASSERT_TRUE(insert->run().has_value());

  auto select = db.prepare("SELECT i, r, s, b, n FROM t");
  ASSERT_TRUE(select.has_value());
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(*select->integer(0), std::int64_t{1} << 40);
  EXPECT_EQ(*select->real(1), 2.5);
  EXPECT_EQ(*select->real(0), static_cast<double>(std::int64_t{1} << 40));  // integer as real
  EXPECT_EQ(*select->text(2), text);
  EXPECT_EQ(*select->blob(3), std::vector<std::byte>(std::begin(bytes), std::end(bytes)));
  EXPECT_TRUE(select->is_null(4));
  EXPECT_EQ(*select->optional_text(4), std::nullopt);
  EXPECT_EQ(*select->optional_integer(0), std::int64_t{1} << 40);

  // A value of another type is refused rather than converted.
  auto wrong = select->text(0);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message, "column i holds integer, not text");
  EXPECT_FALSE(select->integer(2).has_value());
  EXPECT_FALSE(select->integer(4).has_value());
  EXPECT_FALSE(select->blob(2).has_value());
  EXPECT_FALSE(*select->step());
}

TEST(Sqlite, EmptyBlobStaysABlob) {
  Connection db = memory();
  auto select = db.prepare("SELECT typeof(?1), length(?1)");
  ASSERT_TRUE(select.has_value());
  ASSERT_TRUE(select->bind(1, BlobRef{}).has_value());
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(*select->text(0), "blob");
  EXPECT_EQ(*select->integer(1), 0);
}

TEST(Sqlite, EmptyTextStaysText) {
  Connection db = memory();
  auto select = db.prepare("SELECT typeof(?1), length(?1), typeof(?2), typeof(?3)");
  ASSERT_TRUE(select.has_value());
  // An empty view may have no storage at all; it is still the empty text, not NULL.
  ASSERT_TRUE(select->bind_all(std::string_view(), std::string(), "").has_value());
  ASSERT_TRUE(*select->step());
  ASSERT_EQ(*select->text(0), "text");
  EXPECT_EQ(*select->integer(1), 0);
  EXPECT_EQ(*select->text(2), "text");
  EXPECT_EQ(*select->text(3), "text");
}

TEST(Sqlite, ExecuteRunsABatchAndStopsAtTheFirstFailure) {
  Connection db = memory();
  exec(db, "CREATE TABLE a (x INTEGER); -- a comment\nINSERT INTO a VALUES (1);\n  ");
  auto failed = db.execute("INSERT INTO a VALUES (2); INSERT INTO missing VALUES (3); "
                           "INSERT INTO a VALUES (4);");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "no such table: missing");
  // Statements before the failing one stay done; the ones after it never run.
  EXPECT_EQ(testing::query_texts(db, "SELECT group_concat(x, ',') FROM a"),
            std::vector<std::string>{"1,2"});
}

TEST(Sqlite, ExecuteIgnoresRowsOfPragmas) {
  Connection db = memory();
  EXPECT_TRUE(db.execute("PRAGMA journal_mode; PRAGMA user_version = 7;").has_value());
  EXPECT_EQ(*db.user_version(), 7);
}

TEST(Sqlite, ImmediateTransactionRollsBackUnlessCommitted) {
  testing::TempDir dir;
  Connection db = testing::raw_open(dir.file("t.sqlite3"));
  exec(db, "CREATE TABLE a (x INTEGER)");
  {
    auto transaction = ImmediateTransaction::begin(db);
    ASSERT_TRUE(transaction.has_value());
    EXPECT_FALSE(db.autocommit());
    exec(db, "INSERT INTO a VALUES (1)");
  }
  EXPECT_TRUE(db.autocommit());
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM a"), 0);
  {
    auto transaction = ImmediateTransaction::begin(db);
    ASSERT_TRUE(transaction.has_value());
    exec(db, "INSERT INTO a VALUES (2)");
    ASSERT_TRUE(transaction->commit().has_value());
  }
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM a"), 1);
}

TEST(Sqlite, ImmediateTransactionTakesTheWriteLock) {
  testing::TempDir dir;
  Connection first = testing::raw_open(dir.file("t.sqlite3"));
  exec(first, "CREATE TABLE a (x INTEGER)");
  Connection second = testing::raw_open(dir.file("t.sqlite3"));
  auto held = ImmediateTransaction::begin(first);
  ASSERT_TRUE(held.has_value());
  auto refused = ImmediateTransaction::begin(second);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code & 0xff, SQLITE_BUSY);
}

TEST(Sqlite, OpenRefusesAPathWithANul) {
  auto opened = Connection::open(std::string("a\0b", 3), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().message, "the path contains a NUL character");
}

// A view whose rows never end: counting them never finishes without a work limit.
constexpr const char* kEndlessView =
    "CREATE VIEW endless(n) AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
    "SELECT n FROM r";

// About 17 instructions per row: 680,000 for 40,000 rows.
std::string count_to(int rows) {
  return "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < " +
         std::to_string(rows) + ") SELECT COUNT(*) FROM r";
}

TEST(Sqlite, EachStatementMayDoOnlyItsAllowanceOfWork) {
  const varnel::testing::Watchdog watchdog(std::chrono::seconds(120), "an endless statement");
  Connection db = memory();
  exec(db, kEndlessView);
  db.limit_statement_work(1'000'000);

  auto endless = db.prepare("SELECT COUNT(*) FROM endless");
  ASSERT_TRUE(endless.has_value());
  auto row = endless->step();
  ASSERT_FALSE(row.has_value());
  EXPECT_EQ(row.error().code, SQLITE_INTERRUPT);
  EXPECT_EQ(row.error().message, kWorkLimitExceeded);
  auto batch = db.execute("SELECT 1; SELECT COUNT(*) FROM endless; SELECT 2;");
  ASSERT_FALSE(batch.has_value());
  EXPECT_EQ(batch.error().message, kWorkLimitExceeded);

  // The allowance is per statement: three that each stay below it all run.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(query_int(db, count_to(40'000)), 40'000);
  // A statement that is run again starts with a full allowance.
  auto again = db.prepare(count_to(40'000));
  ASSERT_TRUE(again.has_value());
  for (int i = 0; i < 2; ++i) {
    auto counted = again->step();
    ASSERT_TRUE(counted.has_value() && *counted) << (counted ? "" : counted.error().message);
    EXPECT_EQ(*again->integer(0), 40'000);
    again->reset();
  }

  db.lift_statement_work_limit();
  EXPECT_EQ(query_int(db, count_to(100'000)), 100'000);
}

TEST(Sqlite, AnUntrustedFileCannotMakeAStatementRunForEver) {
  const varnel::testing::Watchdog watchdog(std::chrono::seconds(120), "an endless view of a file");
  testing::TempDir dir;
  testing::exec_file(dir.file("crafted.sqlite3"), kEndlessView);
  auto db = Connection::open(dir.file("crafted.sqlite3").string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(db->harden_for_untrusted_file().has_value());
  auto endless = db->prepare("SELECT COUNT(*) FROM endless");
  ASSERT_TRUE(endless.has_value());
  auto row = endless->step();
  ASSERT_FALSE(row.has_value());
  EXPECT_EQ(row.error().message, kWorkLimitExceeded);
  EXPECT_EQ(query_int(*db, "SELECT COUNT(*) FROM sqlite_schema"), 1);
}

TEST(Sqlite, AnUntouchedConnectionOpensAnyPathAndLeavesNothingBeside) {
  testing::TempDir dir;
  // Characters that mean something in a URI name a plain folder here.
  const std::filesystem::path folder = dir.path() / "a b?c#d%e&f=g";
  std::filesystem::create_directories(folder);
  testing::exec_file(folder / "x.sqlite3",
                     "PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (7);");
  for (const bool with_log : {false, true}) {
    auto db = Connection::open_untouched(folder / "x.sqlite3", with_log);
    ASSERT_TRUE(db.has_value()) << db.error().message;
    EXPECT_EQ(query_int(*db, "SELECT x FROM t"), 7) << with_log;
    auto written = db->execute("INSERT INTO t VALUES (8)");
    EXPECT_FALSE(written.has_value()) << with_log;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"x.sqlite3"});
}

TEST(Sqlite, DatabaseErrorHidesTheDetail) {
  const CommandError error = database_error(Error{SQLITE_ERROR, "no such table: secret_name"});
  EXPECT_EQ(error.code, "database_error");
  EXPECT_EQ(error.message.find("secret_name"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Query helpers

// The statements SQLite holds open on the connection.
int open_statements(const Connection& db) {
  int count = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db.raw(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(db.raw(), s)) {
    ++count;
  }
  return count;
}

TEST(QueryHelpers, ReadTypedRowsWithBoundArguments) {
  Connection db = memory();
  exec(db, "CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER, r REAL, flag INTEGER, note TEXT, b BLOB)");
  const std::byte bytes[] = {std::byte{1}, std::byte{0}};
  ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5, ?6)", "a", 5, 1.5, true,
                         std::optional<std::string>(), BlobRef{bytes})
                  .has_value());
  ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5, ?6)", "b", -2, 0.0, false,
                         std::optional<std::string>("it's"), BlobRef{})
                  .has_value());

  auto n = db.query_one<std::int64_t>("SELECT n FROM t WHERE id = ?1", "a");
  ASSERT_TRUE(n.has_value()) << n.error().message;
  EXPECT_EQ(*n, std::optional<std::int64_t>(5));
  EXPECT_EQ(db.query_one<std::int64_t>("SELECT n FROM t WHERE id = ?1", "zz").value(), std::nullopt);

  auto row = db.query_one<std::string, double, bool, std::optional<std::string>, std::vector<std::byte>>(
      "SELECT id, r, flag, note, b FROM t WHERE n = ?1", -2);
  ASSERT_TRUE(row.has_value()) << row.error().message;
  ASSERT_TRUE(row->has_value());
  EXPECT_EQ(**row, std::make_tuple(std::string("b"), 0.0, false, std::optional<std::string>("it's"),
                                  std::vector<std::byte>()));

  auto all = db.query_all<std::string, std::optional<std::string>>("SELECT id, note FROM t ORDER BY id");
  ASSERT_TRUE(all.has_value()) << all.error().message;
  EXPECT_EQ(*all, (std::vector<std::tuple<std::string, std::optional<std::string>>>{
                      {"a", std::nullopt}, {"b", "it's"}}));
  EXPECT_TRUE(db.query_all<std::string>("SELECT id FROM t WHERE n > ?1", 100)->empty());

  ASSERT_TRUE(db.execute("DELETE FROM t WHERE id = ?1", "a").has_value());
  EXPECT_EQ(db.changes(), 1);
}

TEST(QueryHelpers, RefuseWhatDoesNotReadAsAsked) {
  Connection db = memory();
  exec(db, "CREATE TABLE t (n INTEGER, s TEXT); INSERT INTO t VALUES (2, 'x'), (NULL, NULL)");
  struct Case {
    std::string what;
    SqlResult<void> outcome;
    std::string message;
  };
  auto ignore = [](auto result) -> SqlResult<void> {
    if (!result) return unexpected(std::move(result).error());
    return {};
  };
  const Case cases[] = {
      {"text read as an integer", ignore(db.query_one<std::int64_t>("SELECT s FROM t WHERE n = 2")),
       "column s holds text, not integer"},
      {"NULL without optional", ignore(db.query_all<std::string>("SELECT s FROM t")),
       "column s holds null, not text"},
      {"an integer that is no boolean", ignore(db.query_one<bool>("SELECT n FROM t WHERE n = 2")),
       "column n holds 2, not a boolean"},
      {"fewer types than columns", ignore(db.query_one<std::int64_t>("SELECT n, s FROM t")),
       "the statement returns 2 columns, not 1"},
      {"more types than columns", ignore(db.query_one<std::int64_t, std::string>("SELECT n FROM t")),
       "the statement returns 1 columns, not 2"},
      {"a second statement", ignore(db.execute("DELETE FROM t WHERE n = ?1; DROP TABLE t", 2)),
       "the SQL text holds more than one statement"},
      {"a missing table", ignore(db.query_all<std::int64_t>("SELECT n FROM nowhere")),
       "no such table: nowhere"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.outcome.has_value()) << c.what;
    EXPECT_EQ(c.outcome.error().message, c.message) << c.what;
  }
  // A trailing comment or semicolon is no second statement.
  EXPECT_TRUE(db.query_one<std::int64_t>("SELECT count(*) FROM t; -- all rows").has_value());
  EXPECT_EQ(query_int(db, "SELECT count(*) FROM t"), 2) << "nothing was deleted";
}

TEST(QueryHelpers, KeepOneResetStatementPerText) {
  Connection db = memory();
  exec(db, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2), (3)");
  const char* first = "SELECT n FROM t ORDER BY n";
  for (int i = 0; i < 3; ++i) {
    // Reads one row of three: the statement is reset all the same.
    EXPECT_EQ(db.query_one<std::int64_t>(first).value(), std::optional<std::int64_t>(1));
    EXPECT_EQ(db.query_one<std::int64_t>("SELECT n FROM t WHERE n = ?1", i + 1).value(),
              std::optional<std::int64_t>(i + 1));
  }
  EXPECT_EQ(open_statements(db), 2);
  // A failed bind leaves the statement reset too.
  EXPECT_FALSE(db.query_one<std::int64_t>("SELECT n FROM t WHERE n = ?1", 1, 2).has_value());
  // No read is left open: the table can be dropped, which a pending read would refuse.
  ASSERT_TRUE(db.execute("DROP TABLE t").has_value());
  // A kept statement of a dropped table fails, and works again once the table is back.
  EXPECT_FALSE(db.query_one<std::int64_t>(first).has_value());
  exec(db, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (9)");
  EXPECT_EQ(db.query_one<std::int64_t>(first).value(), std::optional<std::int64_t>(9));

  // Moving the connection keeps its statements; closing finalises them.
  Connection moved = std::move(db);
  EXPECT_EQ(moved.query_one<std::int64_t>(first).value(), std::optional<std::int64_t>(9));
  moved.close();
  EXPECT_FALSE(moved.is_open());
}

TEST(QueryHelpers, TryTurnsTheirFailureIntoTheDatabaseError) {
  Connection db = memory();
  auto read = [&]() -> Result<std::optional<std::int64_t>> {
    auto value = VARNEL_TRY(db.query_one<std::int64_t>("SELECT n FROM missing_table"));
    return value;
  };
  auto refused = read();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "database_error");
  EXPECT_EQ(refused.error().message.find("missing_table"), std::string::npos);
}

using DatabaseErrorTest = varnel::testing::LogFixture;

TEST_F(DatabaseErrorTest, DatabaseFailuresShareOneAnswerAndLogTheirCallSites) {
  open_log();
  const CommandError first = database_error(Error{SQLITE_ERROR, "no such table: cards"});
  const int first_line = __LINE__ - 1;
  const CommandError second = database_error(Error{SQLITE_BUSY, "database is locked"});
  const int second_line = __LINE__ - 1;

  EXPECT_EQ(first, second);
  EXPECT_EQ(json::to_compact(json::encode(first)).value(),
            R"({"code":"database_error","message":"The local database operation failed. See the varnel diagnostic log for details."})");
  const auto logged = events_named("database_operation_failed");
  ASSERT_EQ(logged.size(), 2u);
  for (const auto& event : logged) {
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["target"], "varnel.database.operation");
    EXPECT_EQ(event["message"], "A local SQLite operation failed.");
    EXPECT_EQ(varnel::testing::keys_of(event["fields"]), (std::vector<std::string>{"context", "sqliteError"}));
  }
  const std::string file = __FILE__;
  EXPECT_EQ(logged[0]["fields"]["context"], file + ":" + std::to_string(first_line));
  EXPECT_EQ(logged[1]["fields"]["context"], file + ":" + std::to_string(second_line));
  EXPECT_EQ(logged[0]["fields"]["sqliteError"], "no such table: cards");
  EXPECT_EQ(logged[1]["fields"]["sqliteError"], "database is locked");
}

TEST_F(DatabaseErrorTest, DatabaseAtUsesTheCallersEventAndContext) {
  open_log();
  const CommandError error = database_error_at("deck_merge_failed", "merge_decks", "constraint failed");
  EXPECT_EQ(error.code, "database_error");
  const auto logged = events_named("deck_merge_failed");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["fields"].dump(), R"({"context":"merge_decks","sqliteError":"constraint failed"})");
}

}  // namespace
}  // namespace varnel::library::sqlite
