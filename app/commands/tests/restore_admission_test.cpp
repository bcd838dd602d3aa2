// A library replacement against commands in flight, through the whole command path.

#include <future>

#include <gtest/gtest.h>

#include "app/commands/adapter.hpp"
#include "app/commands/shell_commands.hpp"
#include "app/commands/tests/command_harness.hpp"

namespace varnel::app::commands {
namespace {

using namespace std::chrono_literals;
using testing::CommandHarness;
using testing::error_code;
using testing::Gate;

inline constexpr auto kRestoreTestCommands =
    declare(Owner::kNone, command("test_long_library_work").takes());

TEST(RestoreAdmission, BeginRestoreWaitsForRunningCommandsAndRefusesNewOnes) {
  Gate started;
  Gate release;
  CommandHarness harness(specs_of(kRestoreTestCommands), [&](Router& router) {
    register_shell_commands(router);
    add<kRestoreTestCommands, "test_long_library_work">(router, [&]() -> Result<json::Value> {
      started.open();
      release.wait();
      return json::Value("done");
    });
  });

  auto running = harness.send("test_long_library_work", json::Value{{"libraryGeneration", 0}});
  ASSERT_TRUE(started.wait_for(5s));

  library_session::Session& session = harness.app->session();
  auto restore = std::async(std::launch::async, [&] { return session.begin_restore(0); });
  EXPECT_EQ(restore.wait_for(100ms), std::future_status::timeout)
      << "the replacement waits while a command holds its lease";

  // While it waits: library commands are refused, the stale generation first, and the session
  // status still answers on the control executor.
  EXPECT_EQ(error_code(harness.call("get_settings", {{"libraryGeneration", 0}})),
            library_session::kRestoreInProgressCode);
  EXPECT_EQ(error_code(harness.call("get_settings", {{"libraryGeneration", 7}})),
            library_session::kGenerationChangedCode);
  auto status = harness.call("get_library_session", {{"libraryGeneration", 7}});
  ASSERT_TRUE(status.resolved) << status.value.dump();
  EXPECT_EQ(status.value["restoring"], true);
  EXPECT_EQ(status.value["ready"], false);

  release.open();
  EXPECT_EQ(running.get().value, "done");
  ASSERT_EQ(restore.wait_for(5s), std::future_status::ready);
  auto replacement = restore.get();
  ASSERT_TRUE(replacement);
  ASSERT_TRUE(std::move(*replacement).finish(true));

  // The interface still holding generation 0 is told that the library changed.
  EXPECT_EQ(error_code(harness.call("test_long_library_work", {{"libraryGeneration", 0}})),
            library_session::kGenerationChangedCode);
  auto after = harness.call("get_library_session");
  EXPECT_EQ(after.value["generation"], 1);
  EXPECT_EQ(after.value["restoring"], false);
}

TEST(RestoreAdmission, AbandonedReplacementRequiresRecoveryButTheStatusStillAnswers) {
  CommandHarness harness({}, [](Router& router) { register_shell_commands(router); });
  {
    auto replacement = harness.app->session().begin_restore(std::nullopt);
    ASSERT_TRUE(replacement);
    replacement->set_recovery_on_abandon();
  }
  EXPECT_EQ(error_code(harness.call("get_settings")), library_session::kRecoveryRequiredCode);
  auto status = harness.call("get_library_session");
  ASSERT_TRUE(status.resolved);
  EXPECT_EQ(status.value["recoveryRequired"], true);
  EXPECT_EQ(status.value["ready"], false);
}

}  // namespace
}  // namespace varnel::app::commands
