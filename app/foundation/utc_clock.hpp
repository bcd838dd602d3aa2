#pragma once

// The process-wide source of "now" for code below the platform layer (diagnostic timestamps,
// document task times). It reads the system clock until the platform runtime installs its own
// clock port, so that every timestamp in the process comes from the same place.

#include <cstdint>
#include <string>

#include "app/foundation/expected.hpp"

namespace varnel {

// Unix time in milliseconds (UTC), or the clock's own failure text.
using UtcClockFn = Expected<std::int64_t, std::string> (*)();

// Replaces the clock; nullptr restores the system clock. Safe to call from any thread.
void install_utc_clock(UtcClockFn clock);

// The current Unix time in milliseconds from the installed clock.
Expected<std::int64_t, std::string> utc_now_millis();

// The system clock: fails for a time before 1970 or beyond the 64-bit millisecond range.
Expected<std::int64_t, std::string> system_utc_now_millis();

}  // namespace varnel
