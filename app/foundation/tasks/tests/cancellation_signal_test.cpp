#include "app/foundation/tasks/cancellation_signal.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace varnel::tasks {
namespace {

TEST(CancellationSignal, CopiesShareOneFlagAndWakeWaiters) {
  const CancellationSignal signal;
  const CancellationSignal copy = signal;
  EXPECT_FALSE(copy.is_canceled());
  EXPECT_FALSE(copy.wait_for(std::chrono::milliseconds(5)));

  std::vector<std::thread> waiters;
  std::atomic<int> woken{0};
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&, copy] {
      copy.wait();
      ++woken;
    });
  }
  signal.cancel();
  signal.cancel();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(woken, 3);
  EXPECT_TRUE(copy.is_canceled());
  EXPECT_TRUE(copy.wait_for(std::chrono::seconds(0)));
  EXPECT_FALSE(CancellationSignal() == signal);
  EXPECT_TRUE(copy == signal);
}

TEST(CancellationSignal, AMovedFromSignalStaysUsable) {
  CancellationSignal signal;
  CancellationSignal moved = std::move(signal);
  signal.cancel();  // moving copies: both still name one signal
  EXPECT_TRUE(moved.is_canceled());
}

}  // namespace
}  // namespace varnel::tasks
