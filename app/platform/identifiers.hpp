#pragma once

// Record identifiers and the current time for domain code.
//
// A record identifier is exactly 32 hexadecimal characters. New identifiers are lower-case;
// identifiers that arrive from the interface may use either case.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"

namespace varnel::library::sqlite {
class Connection;
}

namespace varnel::platform {

inline constexpr std::size_t kEntityIdLength = 32;

// True when `id` is 32 ASCII hexadecimal characters of either case.
bool is_entity_id(std::string_view id);

// Succeeds for a valid identifier; otherwise "invalid_identifier" with
// "The {label} identifier is invalid.".
Result<void> validate_entity_id(std::string_view id, std::string_view label);

// A new identifier from 16 random bytes of the database engine's random source, as 32 lower-case
// hexadecimal characters. Runs on the caller's connection (normally inside its transaction).
Result<std::string> generate_id(library::sqlite::Connection& connection);

// The current Unix time in milliseconds from the process-wide clock port; a clock failure is
// "invalid_system_clock" with the clock's own text.
Result<std::int64_t> unix_time_millis();

}  // namespace varnel::platform
