#include "app/foundation/poisonable_mutex.hpp"

#include <condition_variable>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(PoisonableMutex, ANormalReleaseLeavesItUsable) {
  PoisonableMutex mutex;
  int value = 0;
  for (int i = 0; i < 3; ++i) {
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.has_value());
    ++value;
  }
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(mutex.poisoned());
}

TEST(PoisonableMutex, AnExceptionThroughTheGuardPoisonsEveryLaterLock) {
  PoisonableMutex mutex;
  EXPECT_THROW(
      {
        auto guard = mutex.lock();
        ASSERT_TRUE(guard.has_value());
        throw std::runtime_error("holder failed half-way");
      },
      std::runtime_error);
  EXPECT_TRUE(mutex.poisoned());
  EXPECT_FALSE(mutex.lock().has_value());
  // Other threads see it too, and are not left blocked.
  bool refused = false;
  std::thread([&] { refused = !mutex.lock().has_value(); }).join();
  EXPECT_TRUE(refused);
}

TEST(PoisonableMutex, AnExceptionCaughtInsideTheScopeDoesNotPoison) {
  PoisonableMutex mutex;
  {
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.has_value());
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_FALSE(mutex.poisoned());
}

// Takes the lock while another exception is already unwinding.
struct LocksInDestructor {
  PoisonableMutex& mutex;
  bool& locked;
  ~LocksInDestructor() {
    auto guard = mutex.lock();
    locked = guard.has_value();
  }
};

TEST(PoisonableMutex, AGuardTakenDuringUnwindingIsNotBlamedForIt) {
  PoisonableMutex mutex;
  bool locked = false;
  try {
    LocksInDestructor cleanup{mutex, locked};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(locked);
  EXPECT_FALSE(mutex.poisoned());
}

TEST(PoisonableMutex, AHolderCanPoisonExplicitlyAndAMovedGuardPoisonsOnce) {
  PoisonableMutex mutex;
  {
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.has_value());
    PoisonableMutex::Guard moved = std::move(*guard);
    moved.poison();
  }
  EXPECT_TRUE(mutex.poisoned());
  EXPECT_FALSE(mutex.lock().has_value());
}

TEST(PoisonableMutex, WorksWithAConditionVariable) {
  PoisonableMutex mutex;
  std::condition_variable changed;
  bool ready = false;
  std::thread producer([&] {
    auto guard = mutex.lock();
    ready = true;
    changed.notify_all();
  });
  {
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.has_value());
    changed.wait(guard->native(), [&] { return ready; });
    EXPECT_TRUE(ready);
  }
  producer.join();
  EXPECT_FALSE(mutex.poisoned());
}

}  // namespace
}  // namespace varnel
