#pragma once

// A clock that tests set by hand, installed as the process clock while a test runs.

#include <atomic>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "app/foundation/clock.hpp"

namespace varnel::testing {

inline std::atomic<std::int64_t> g_manual_now{1'700'000'000'000};
inline std::atomic<bool> g_manual_clock_fails{false};

inline Expected<std::int64_t, std::string> manual_clock() {
  if (g_manual_clock_fails.load()) return unexpected(std::string("The system clock is set before 1970-01-01."));
  return g_manual_now.load();
}

class ManualClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_manual_now = 1'700'000'000'000;
    g_manual_clock_fails = false;
    install_utc_clock(manual_clock);
  }
  void TearDown() override { install_utc_clock(nullptr); }
};

}  // namespace varnel::testing
