#include "study/content/identifiers.hpp"

#include <string>

#include "study/content/text.hpp"

namespace varnel::study::cards {

bool is_entity_id(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!text::is_ascii_hex_digit(c)) return false;
  }
  return true;
}

Result<void> validate_entity_id(std::string_view id, std::string_view label) {
  if (is_entity_id(id)) return {};
  return fail("invalid_identifier", "The " + std::string(label) + " identifier is invalid.");
}

}  // namespace varnel::study::cards
