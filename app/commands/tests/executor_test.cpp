#include "app/commands/executor.hpp"

#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/commands/adapter.hpp"
#include "app/commands/command_table.hpp"
#include "app/commands/tests/command_harness.hpp"

namespace varnel::app::commands {
namespace {

using namespace std::chrono_literals;
using testing::CommandHarness;
using testing::error_code;
using testing::Gate;

struct BlockingCommands {
  Gate started;
  Gate release;
};

inline constexpr auto kExecutorTestCommands = declare(
    Owner::kNone, command("test_block_worker").takes(), command("test_quick_answer").takes(),
    command("test_throw_exception").takes(),
    // A control command, so that the test sees the control executor answer.
    command("test_control_answer").control().takes());

CommandHarness make_harness(BlockingCommands& blocking) {
  return CommandHarness(specs_of(kExecutorTestCommands), [&blocking](Router& router) {
    constexpr const auto& declared = kExecutorTestCommands;
    add<declared, "test_block_worker">(router, [&blocking]() -> Result<json::Value> {
      blocking.started.open();
      blocking.release.wait();
      return json::Value("released");
    });
    add<declared, "test_quick_answer">(router, []() -> Result<json::Value> {
      return json::Value{{"ok", true}};
    });
    add<declared, "test_throw_exception">(router, []() -> Result<json::Value> {
      throw std::runtime_error("a bug");
    });
    add<declared, "test_control_answer">(router, []() -> Result<json::Value> {
      return json::Value("cancelled");
    });
  });
}

TEST(CommandExecutors, ControlLaneFollowsTheDeclarationsByExactName) {
  BlockingCommands blocking;
  auto harness = make_harness(blocking);
  const Router& router = *harness.app->router();
  for (const auto& spec : command_table()) {
    EXPECT_EQ(execution::is_control(router, spec.name), spec.lane == Lane::kControl) << spec.name;
  }
  EXPECT_TRUE(execution::is_control(router, "get_library_session"));
  EXPECT_TRUE(execution::is_control(router, "test_control_answer"));
  EXPECT_FALSE(execution::is_control(router, "test_quick_answer"));
  EXPECT_FALSE(execution::is_control(router, "Get_library_session"));
  EXPECT_FALSE(execution::is_control(router, "get_library_session "));
  EXPECT_FALSE(execution::is_control(router, "no_such_command"));
}

TEST(CommandExecutors, FullOrdinaryQueueRefusesAtOnceWhileControlStillAnswers) {
  BlockingCommands blocking;
  auto harness = make_harness(blocking);
  auto running = harness.send("test_block_worker", json::Value::object());
  ASSERT_TRUE(blocking.started.wait_for(5s));

  std::vector<std::future<CallOutcome>> queued;
  for (std::size_t i = 0; i < execution::kOrdinaryCapacity; ++i) {
    queued.push_back(harness.send("test_quick_answer", json::Value::object()));
  }
  for (auto& f : queued) EXPECT_EQ(f.wait_for(0ms), std::future_status::timeout);

  auto refused = harness.send("test_quick_answer", json::Value::object());
  ASSERT_EQ(refused.wait_for(0ms), std::future_status::ready) << "a full queue answers at once";
  EXPECT_EQ(refused.get().command_error(),
            CommandError(execution::kQueueFullCode, execution::kQueueFullMessage));
  // The refused call gave its lease back before it was answered.
  EXPECT_EQ(harness.app->session().active_lease_count(), execution::kOrdinaryCapacity + 1);

  auto control = harness.call("test_control_answer");
  EXPECT_TRUE(control.resolved);
  EXPECT_EQ(control.value, "cancelled");

  blocking.release.open();
  EXPECT_EQ(running.get().value, "released");
  for (auto& f : queued) {
    auto outcome = f.get();
    EXPECT_TRUE(outcome.resolved);
  }
  EXPECT_EQ(harness.settled_lease_count(), 0u);
}

TEST(CommandExecutors, ExceptionIsAnsweredAsPanicAndTheWorkerGoesOn) {
  BlockingCommands blocking;
  auto harness = make_harness(blocking);
  auto outcome = harness.call("test_throw_exception");
  EXPECT_EQ(outcome.command_error(), CommandError(kPanickedCode, kPanickedMessage));
  EXPECT_EQ(harness.app->session().active_lease_count(), 0u);
  auto next = harness.call("test_quick_answer");
  EXPECT_TRUE(next.resolved);
  EXPECT_EQ(next.value, json::Value({{"ok", true}}));
}

TEST(CommandExecutors, NamesWithoutAnAdapterAreUnknown) {
  BlockingCommands blocking;
  auto harness = make_harness(blocking);
  // In the table but not registered here, and not in the table at all.
  for (const char* name : {"get_deck", "list_decks", "no_such_command", "Get_settings"}) {
    auto outcome = harness.call(name);
    EXPECT_EQ(outcome.command_error(),
              CommandError(kUnknownCommandCode, kUnknownCommandMessage))
        << name;
  }
  EXPECT_EQ(harness.settled_lease_count(), 0u);
}

TEST(CommandExecutors, ShutDownDispatcherRefusesAsUnavailable) {
  BlockingCommands blocking;
  auto harness = make_harness(blocking);
  harness.app->dispatcher().shutdown();
  auto outcome = harness.call("test_quick_answer");
  EXPECT_EQ(error_code(outcome), execution::kUnavailableCode);
  EXPECT_EQ(harness.app->session().active_lease_count(), 0u);
}

}  // namespace
}  // namespace varnel::app::commands

namespace varnel::app::execution {
namespace {

// The last job of an application can drop the last reference to it, destroying the executor on
// its own worker thread; the worker must end without touching the destroyed executor.
TEST(CommandExecutors, AnExecutorDestroyedByItsOwnJobEndsCleanly) {
  auto created = Executor::create("varnel-test-lane", 4);
  ASSERT_TRUE(created.has_value());

  struct Owner {
    std::shared_ptr<std::unique_ptr<Executor>> executor;
    std::shared_ptr<std::promise<void>> gone;
    ~Owner() {
      if (!gone) return;  // moved-from
      executor.reset();
      gone->set_value();
    }
    Owner(std::shared_ptr<std::unique_ptr<Executor>> e, std::shared_ptr<std::promise<void>> g)
        : executor(std::move(e)), gone(std::move(g)) {}
    Owner(Owner&& other) noexcept = default;
  };

  auto holder = std::make_shared<std::unique_ptr<Executor>>(std::move(*created));
  Executor* raw = holder->get();
  auto gone = std::make_shared<std::promise<void>>();
  auto destroyed = gone->get_future();
  Job job;
  job.execute = [owner = Owner(holder, gone)]() {};
  job.on_panic = [] {};
  job.queued_at = std::chrono::steady_clock::now();
  holder.reset();  // from now on only the queued job keeps the executor
  ASSERT_EQ(raw->try_push(job), Executor::Push::kAccepted);

  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Give the detached worker time to run its loop once more; AddressSanitizer reports any read
  // of the destroyed executor.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace varnel::app::execution
