#include "app/foundation/error.hpp"
#include "app/foundation/error_json.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "app/foundation/tests/log_test_support.hpp"

namespace varnel {
namespace {

using ErrorTest = varnel::testing::LogFixture;

TEST(CommandErrorWireForm, HasExactlyCodeThenMessage) {
  const CommandError error("library_generation_changed", "The library changed. Reload and try again.");
  EXPECT_EQ(json::to_compact(json::encode(error)).value(),
            R"({"code":"library_generation_changed","message":"The library changed. Reload and try again."})");
  // An empty message stays empty; nothing is substituted.
  EXPECT_EQ(json::to_compact(json::encode(CommandError("x", ""))).value(), R"({"code":"x","message":""})");
}

TEST(CommandErrorWireForm, DebugFormNamesBothFields) {
  std::ostringstream out;
  out << CommandError("file_error", R"(A "quoted" text.)");
  EXPECT_EQ(out.str(), R"(CommandError { code: "file_error", message: "A \"quoted\" text." })");
}

TEST_F(ErrorTest, DatabaseFailuresShareOneAnswerAndLogTheirCallSites) {
  open_log();
  const CommandError first = CommandError::database("no such table: cards");
  const int first_line = __LINE__ - 1;
  const CommandError second = CommandError::database("database is locked");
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

TEST_F(ErrorTest, DatabaseAtUsesTheCallersEventAndContext) {
  open_log();
  const CommandError error = CommandError::database_at("deck_merge_failed", "merge_decks", "constraint failed");
  EXPECT_EQ(error.code, "database_error");
  const auto logged = events_named("deck_merge_failed");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["fields"].dump(), R"({"context":"merge_decks","sqliteError":"constraint failed"})");
}

TEST_F(ErrorTest, SerializationMessageNamesWhatCouldNotBeRead) {
  open_log();
  EXPECT_EQ(CommandError::serialization("settings", "stored theme is not a string"),
            CommandError("serialization_error", "The settings could not be read or saved."));
  EXPECT_EQ(CommandError::serialization("interface checkpoint", "bad").message,
            "The interface checkpoint could not be read or saved.");
}

TEST_F(ErrorTest, SerializationAndFileFailuresKeepTheirDetailInTheLog) {
  open_log();
  const CommandError decoding = CommandError::serialization("card content", "expected ',' at line 1 column 7");
  EXPECT_EQ(json::to_compact(json::encode(decoding)).value(),
            R"({"code":"serialization_error","message":"The card content could not be read or saved."})");

  const std::string path = "/home/learner/Documents/private-notes.pdf";
  const CommandError missing = CommandError::io("No such file or directory: " + path);
  EXPECT_EQ(missing.code, "file_error");
  EXPECT_EQ(missing.message, "The file operation failed. See the varnel diagnostic log for details.");
  EXPECT_EQ(json::encode(missing).dump().find("private-notes"), std::string::npos);

  const auto serialization = events_named("serialization_failed");
  ASSERT_EQ(serialization.size(), 1u);
  EXPECT_EQ(serialization[0]["target"], "varnel.serialization");
  EXPECT_EQ(serialization[0]["message"], "Structured application data could not be encoded or decoded.");
  EXPECT_EQ(serialization[0]["fields"]["serializationError"], "expected ',' at line 1 column 7");

  const auto io = events_named("file_operation_failed");
  ASSERT_EQ(io.size(), 1u);
  EXPECT_EQ(io[0]["target"], "varnel.filesystem.operation");
  EXPECT_EQ(io[0]["message"], "A local file operation failed.");
  EXPECT_EQ(io[0]["fields"]["ioError"], "No such file or directory: " + path);
}

TEST(CommandErrorResult, FailBuildsTheErrorAlternative) {
  const auto answer = []() -> Result<int> { return fail("invalid_identifier", "The identifier is not valid."); }();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), CommandError("invalid_identifier", "The identifier is not valid."));
}

}  // namespace
}  // namespace varnel
