#pragma once

// The entity identifier rule as the card content model applies it: exactly 32 ASCII hexadecimal
// digits, either case, taken as written. The study area cannot reach the platform layer's copy
// of this rule (the application links the study area, not the other way round), so the card
// model keeps this one.

#include <string_view>

#include "app/foundation/error.hpp"

namespace varnel::study::cards {

bool is_entity_id(std::string_view id);

// Fails with "invalid_identifier" and "The {label} identifier is invalid.".
Result<void> validate_entity_id(std::string_view id, std::string_view label);

}  // namespace varnel::study::cards
