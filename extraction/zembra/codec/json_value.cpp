#include "zembra/codec/json_value.hpp"

namespace zembra::codec {

bool JsonValue::operator==(const JsonValue& other) const {
  const auto* a_signed = as_signed();
  const auto* a_unsigned = as_unsigned();
  const auto* b_signed = other.as_signed();
  const auto* b_unsigned = other.as_unsigned();
  if (a_signed && b_unsigned) return *a_signed >= 0 && static_cast<std::uint64_t>(*a_signed) == *b_unsigned;
  if (a_unsigned && b_signed) return *b_signed >= 0 && static_cast<std::uint64_t>(*b_signed) == *a_unsigned;
  return value_ == other.value_;
}

}  // namespace zembra::codec
