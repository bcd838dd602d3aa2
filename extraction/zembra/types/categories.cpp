#include "zembra/types/categories.hpp"

#include <array>

namespace zembra::types {

std::string_view PiiCategory::name() const {
  static constexpr std::array<std::string_view, 12> kNames = {
      "email",      "phone", "ssn",       "credit_card",   "postal_code", "ip_address",
      "iban",       "swift_bic", "date_of_birth", "person", "organization", "location"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : std::string_view();
}

std::string_view EntityCategory::name() const {
  static constexpr std::array<std::string_view, 10> kNames = {
      "person", "organization", "location", "date", "time", "money", "percent", "email", "phone", "url"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : std::string_view();
}

}  // namespace zembra::types
