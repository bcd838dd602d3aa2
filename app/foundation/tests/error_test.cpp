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
