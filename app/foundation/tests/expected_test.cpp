#include "app/foundation/expected.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/foundation/error.hpp"

namespace varnel {
namespace {

// A lower layer's error that declares how it becomes a CommandError.
struct LowError {
  int code = 0;
};
CommandError convert_error(std::type_identity<CommandError>, LowError&& error,
                           const std::source_location& where) {
  return CommandError("low_" + std::to_string(error.code), "line " + std::to_string(where.line()));
}

Expected<int, std::string> number(bool ok) {
  if (ok) return 7;
  return unexpected(std::string("no number"));
}

TEST(Try, YieldsTheValueOrReturnsTheErrorAndStops) {
  std::vector<std::string> reached;
  auto twice = [&](bool ok) -> Expected<int, std::string> {
    const int n = VARNEL_TRY(number(ok));
    reached.push_back("after");
    return 2 * n;
  };
  EXPECT_EQ(twice(true).value(), 14);
  EXPECT_EQ(twice(false).error(), "no number");
  EXPECT_EQ(reached, std::vector<std::string>{"after"});
}

TEST(Try, MovesOutMoveOnlyValuesAndPassesVoid) {
  auto make = [](bool ok) -> Expected<std::unique_ptr<int>, std::string> {
    if (!ok) return unexpected(std::string("none"));
    return std::make_unique<int>(3);
  };
  auto check = [](bool ok) -> Expected<void, std::string> {
    if (!ok) return unexpected(std::string("refused"));
    return {};
  };
  auto use = [&](bool make_ok, bool check_ok) -> Expected<int, std::string> {
    std::unique_ptr<int> owned = VARNEL_TRY(make(make_ok));
    VARNEL_TRY(check(check_ok));
    return *owned;
  };
  EXPECT_EQ(use(true, true).value(), 3);
  EXPECT_EQ(use(false, true).error(), "none");
  EXPECT_EQ(use(true, false).error(), "refused");
}

TEST(Try, AnErrorTakesTheEnclosingFunctionsErrorType) {
  // Constructible: a text error becomes the enclosing function's text type as it is.
  auto text = []() -> Expected<void, std::string> {
    VARNEL_TRY((Expected<int, const char*>(unexpected("plain"))));
    return {};
  };
  EXPECT_EQ(text().error(), "plain");

  // Declared conversion: the lower error is converted where the VARNEL_TRY stands.
  int line = 0;
  auto converted = [&]() -> Result<int> {
    line = __LINE__ + 1;
    const int value = VARNEL_TRY((Expected<int, LowError>(unexpected(LowError{4}))));
    return value;
  };
  const auto failure = converted();
  EXPECT_EQ(failure.error(), CommandError("low_4", "line " + std::to_string(line)));

  // A CommandError stays itself.
  auto passed = []() -> Result<void> {
    VARNEL_TRY(Result<int>(fail("invalid_identifier", "The identifier is not valid.")));
    return {};
  };
  EXPECT_EQ(passed().error(), CommandError("invalid_identifier", "The identifier is not valid."));
}

}  // namespace
}  // namespace varnel
