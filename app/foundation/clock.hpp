#pragma once

// The one clock type of the code base, and the process clock.
//
// A Clock answers the current Unix time in milliseconds (UTC), or the clock's own failure text.
// Domain rules take a Clock as a parameter, so that tests can pass a fixed, counting or failing
// one; code without one reads the process clock with utc_now_millis. The process clock is the
// system clock until the platform runtime installs its clock port (platform::install_global),
// so that every timestamp in the process comes from the same place.

#include <cstdint>
#include <functional>
#include <string>

#include "app/foundation/error.hpp"
#include "app/foundation/expected.hpp"

namespace varnel {

// Unix time in milliseconds (UTC), or the clock's failure text.
using UtcMillis = Expected<std::int64_t, std::string>;

using Clock = std::function<UtcMillis()>;

// Replaces the process clock; an empty clock restores the system clock. Safe from any thread.
void install_utc_clock(Clock clock);

// The current time from the process clock.
UtcMillis utc_now_millis();

// The system wall clock: fails with "The system clock is before the Unix epoch: <seconds>s"
// before 1970, and with "The current timestamp is outside the supported integer range." when
// the milliseconds do not fit a signed 64-bit integer.
UtcMillis system_utc_now_millis();

// The time from clock as a Result: a failure is "invalid_system_clock" with the clock's text.
Result<std::int64_t> read_clock(const Clock& clock);

}  // namespace varnel
