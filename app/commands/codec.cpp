#include "app/commands/codec.hpp"

#include <limits>

namespace varnel::app::commands {

std::string invalid_type(const json::Value& value, std::string_view expected) {
  std::string actual;
  if (value.is_number_integer()) {
    actual = "integer";
  } else if (value.is_number_float()) {
    actual = "floating point number";
  } else {
    actual = value.type_name();
  }
  return "invalid type: " + actual + ", expected " + std::string(expected);
}

bool Codec<std::int64_t>::decode(const json::Value& value, std::int64_t& out, std::string& error) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      error = "integer " + std::to_string(u) + " is out of range for a signed 64-bit integer";
      return false;
    }
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (!value.is_number_integer()) {
    error = invalid_type(value, "an integer");
    return false;
  }
  out = value.get<std::int64_t>();
  return true;
}

bool Codec<std::uint64_t>::decode(const json::Value& value, std::uint64_t& out,
                                  std::string& error) {
  if (value.is_number_unsigned()) {
    out = value.get<std::uint64_t>();
    return true;
  }
  if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    if (i < 0) {
      error = "integer " + std::to_string(i) + " is out of range for an unsigned integer";
      return false;
    }
    out = static_cast<std::uint64_t>(i);
    return true;
  }
  error = invalid_type(value, "an unsigned integer");
  return false;
}

}  // namespace varnel::app::commands
