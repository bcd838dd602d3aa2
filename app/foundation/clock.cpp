#include "app/foundation/clock.hpp"

#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>

namespace varnel {
namespace {

struct ProcessClock {
  std::mutex mutex;
  std::shared_ptr<const Clock> installed;  // null: the system clock
};

ProcessClock& process_clock() {
  static ProcessClock* const instance = new ProcessClock();  // read by logging until exit
  return *instance;
}

}  // namespace

void install_utc_clock(Clock clock) {
  auto installed = clock ? std::make_shared<const Clock>(std::move(clock)) : nullptr;
  ProcessClock& process = process_clock();
  std::lock_guard lock(process.mutex);
  process.installed = std::move(installed);
}

UtcMillis utc_now_millis() {
  std::shared_ptr<const Clock> clock;
  {
    ProcessClock& process = process_clock();
    std::lock_guard lock(process.mutex);
    clock = process.installed;
  }
  // Read outside the lock: an installed clock may take locks of its own.
  return clock ? (*clock)() : system_utc_now_millis();
}

UtcMillis system_utc_now_millis() {
  using namespace std::chrono;
  const auto since_epoch = system_clock::now().time_since_epoch();
  if (since_epoch < system_clock::duration::zero()) {
    const auto behind = duration_cast<nanoseconds>(-since_epoch);
    std::ostringstream text;
    text << "The system clock is before the Unix epoch: " << duration<double>(behind).count()
         << "s";
    return unexpected(text.str());
  }
  const auto whole_seconds = duration_cast<seconds>(since_epoch);
  const auto nanos = duration_cast<nanoseconds>(since_epoch - whole_seconds).count();
  const auto secs = static_cast<std::int64_t>(whole_seconds.count());
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (secs > (kMax - nanos / 1'000'000) / 1000) {
    return unexpected(std::string("The current timestamp is outside the supported integer range."));
  }
  return secs * 1000 + nanos / 1'000'000;
}

Result<std::int64_t> read_clock(const Clock& clock) {
  auto now = clock();
  if (!now) return fail("invalid_system_clock", std::move(now).error());
  return *now;
}

}  // namespace varnel
