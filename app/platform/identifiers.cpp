#include "app/platform/identifiers.hpp"

#include "app/platform/runtime.hpp"
#include "library/database/sqlite.hpp"

namespace varnel::platform {

Result<std::int64_t> unix_time_millis() { return read_clock(now_utc_millis); }

}  // namespace varnel::platform
