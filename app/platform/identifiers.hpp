#pragma once

// Record identifiers and the current time for domain code.
//
// A record identifier is exactly 32 hexadecimal characters. New identifiers are lower-case;
// identifiers that arrive from the interface may use either case.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/foundation/entity_id.hpp"
#include "app/foundation/error.hpp"
#include "library/database/identifiers.hpp"

namespace varnel::platform {

// The identifier rule itself lives in the foundation, so that every area can apply it.
using varnel::is_entity_id;
using varnel::kEntityIdLength;
using varnel::validate_entity_id;

// New identifiers are drawn by the database core, so that every area can make them.
using library::generate_id;

// The current Unix time in milliseconds from the process-wide clock port; a clock failure is
// "invalid_system_clock" with the clock's own text.
Result<std::int64_t> unix_time_millis();

}  // namespace varnel::platform
