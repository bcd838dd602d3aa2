#pragma once

// The clock that schema steps stamp their ledger rows with. It is a parameter so that tests can
// stop the clock in the middle of a run of migrations; Database::open uses the process clock
// (varnel::utc_now_millis) unless told otherwise.

#include <cstdint>
#include <functional>
#include <string>

#include "app/foundation/expected.hpp"

namespace varnel::library {

// Unix milliseconds (UTC), or the clock's failure sentence.
using MillisClock = std::function<Expected<std::int64_t, std::string>()>;

}  // namespace varnel::library
