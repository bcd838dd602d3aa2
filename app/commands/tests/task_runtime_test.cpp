#include "app/commands/task_runtime.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace varnel::app::commands {
namespace {

// An asynchronous command holds its application, so the last task can drop the last reference to
// it and destroy the runtime on one of the runtime's own workers; that worker must end without
// touching the destroyed runtime.
TEST(TaskRuntime, ARuntimeDestroyedByItsOwnTaskEndsCleanly) {
  struct Owner {
    std::shared_ptr<std::unique_ptr<TaskRuntime>> runtime;
    std::shared_ptr<std::promise<void>> gone;
    Owner(std::shared_ptr<std::unique_ptr<TaskRuntime>> r, std::shared_ptr<std::promise<void>> g)
        : runtime(std::move(r)), gone(std::move(g)) {}
    Owner(Owner&& other) noexcept = default;
    ~Owner() {
      if (!gone) return;  // moved-from
      runtime.reset();
      gone->set_value();
    }
  };

  auto holder = std::make_shared<std::unique_ptr<TaskRuntime>>(
      std::make_unique<TaskRuntime>("varnel-test-runtime", 2));
  TaskRuntime* raw = holder->get();
  auto gone = std::make_shared<std::promise<void>>();
  auto destroyed = gone->get_future();
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  ASSERT_TRUE(raw->spawn([owner = Owner(holder, gone), released] { released.wait(); }));
  holder.reset();  // from now on only the running task keeps the runtime
  release->set_value();

  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Give the detached worker time to run its loop once more; AddressSanitizer reports any read
  // of the destroyed runtime.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST(TaskRuntime, RunsTasksAndRefusesThemAfterShutdown) {
  TaskRuntime runtime("varnel-test-runtime", 4);
  std::promise<int> answer;
  auto result = answer.get_future();
  ASSERT_TRUE(runtime.spawn([&answer] { answer.set_value(7); }));
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 7);
  EXPECT_EQ(runtime.thread_count(), 1u);

  runtime.shutdown();
  auto dropped = std::make_shared<int>(0);
  std::weak_ptr<int> watch = dropped;
  EXPECT_FALSE(runtime.spawn([dropped = std::move(dropped)] {}));
  EXPECT_TRUE(watch.expired());  // a refused task is released, not kept
}

}  // namespace
}  // namespace varnel::app::commands
