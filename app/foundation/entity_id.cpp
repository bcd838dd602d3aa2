#include "app/foundation/entity_id.hpp"

#include <string>

namespace varnel {

bool is_entity_id(std::string_view id) {
  if (id.size() != kEntityIdLength) return false;
  for (char c : id) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

Result<void> validate_entity_id(std::string_view id, std::string_view label) {
  if (is_entity_id(id)) return {};
  return fail("invalid_identifier", "The " + std::string(label) + " identifier is invalid.");
}

}  // namespace varnel
