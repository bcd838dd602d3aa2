#pragma once

// Record identifiers: exactly 32 hexadecimal characters. New identifiers are lower-case;
// identifiers that arrive from outside may use either case.

#include <cstddef>
#include <string_view>

#include "app/foundation/error.hpp"

namespace varnel {

inline constexpr std::size_t kEntityIdLength = 32;

// True when `id` is 32 ASCII hexadecimal characters of either case.
bool is_entity_id(std::string_view id);

// Succeeds for a valid identifier; otherwise "invalid_identifier" with
// "The {label} identifier is invalid.".
Result<void> validate_entity_id(std::string_view id, std::string_view label);

}  // namespace varnel
