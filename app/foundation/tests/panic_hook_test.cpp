#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/foundation/logging.hpp"
#include "app/foundation/tests/log_test_support.hpp"

namespace varnel::logging {
namespace {

using PanicHookTest = varnel::testing::LogFixture;

constexpr const char* kFolderVariable = "VARNEL_PANIC_TEST_FOLDER";

// The line of the throw statement below.
constexpr int kThrowLine = __LINE__ + 8;

// The death-test child may be a fresh run of this program: it finds the folder through the
// environment.
[[noreturn]] void throw_on_worker() {
  logging::initialize(std::getenv(kFolderVariable));
  install_panic_hook();
  std::thread worker([] {
    throw std::runtime_error("secret detail that must not be logged");
  });
  worker.join();
  std::exit(0);
}

TEST(PanicHook, AnEscapedExceptionIsLoggedBeforeTheDefaultReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the parent makes the folder; the child inherits it through the environment.
  if (std::getenv(kFolderVariable) != nullptr) throw_on_worker();
  logging::testing::reset();
  const auto root = varnel::testing::make_temp_folder("varnel-panic");
  ::setenv(kFolderVariable, root.c_str(), 1);
  EXPECT_DEATH(throw_on_worker(), "panic_captured.*terminate called after throwing");
  ::unsetenv(kFolderVariable);

  const auto lines = varnel::testing::read_lines(root / "diagnostics" / "varnel.jsonl");
  std::filesystem::remove_all(root);
  ASSERT_EQ(lines.size(), 1u);
  auto event = json::parse_strict(lines[0]);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ((*event)["level"], "error");
  EXPECT_EQ((*event)["target"], "varnel.app.panic");
  EXPECT_EQ((*event)["event"], "panic_captured");
  EXPECT_EQ((*event)["message"], "A panic reached the application panic hook.");
  EXPECT_EQ(varnel::testing::keys_of((*event)["fields"]), std::vector<std::string>{"location"});
  const std::string location = (*event)["fields"]["location"];
  EXPECT_EQ(location, std::string(__FILE__) + ":" + std::to_string(kThrowLine));
  EXPECT_EQ(lines[0].find("secret detail"), std::string::npos);
}

TEST_F(PanicHookTest, ACaughtPanicIsReportedWithItsLocation) {
  open_log();
  try {
    throw std::logic_error("escaped a command");
  } catch (...) {
    report_panic();
  }
  const int line = __LINE__ - 2;
  const auto logged = events_named("panic_captured");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["fields"]["location"], std::string(__FILE__) + ":" + std::to_string(line));
}

}  // namespace
}  // namespace varnel::logging
