#include "app/foundation/utc_clock.hpp"

#include <atomic>
#include <chrono>

namespace varnel {
namespace {

std::atomic<UtcClockFn> g_clock{nullptr};

}  // namespace

void install_utc_clock(UtcClockFn clock) { g_clock.store(clock, std::memory_order_release); }

Expected<std::int64_t, std::string> utc_now_millis() {
  UtcClockFn clock = g_clock.load(std::memory_order_acquire);
  return clock != nullptr ? clock() : system_utc_now_millis();
}

Expected<std::int64_t, std::string> system_utc_now_millis() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) {
    return unexpected(std::string("The system clock is set before 1970-01-01."));
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
}

}  // namespace varnel
