#pragma once

// The card content model applies the common record identifier rule.

#include "app/foundation/entity_id.hpp"

namespace varnel::study::cards {

using varnel::is_entity_id;
using varnel::validate_entity_id;

}  // namespace varnel::study::cards
