#include "app/foundation/json_record.hpp"

namespace varnel::json {

std::string invalid_type(const Value& value, std::string_view expected) {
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

namespace detail {

std::string prefixed(std::string_view key, const std::string& inner) {
  // Nested paths read as a.b[2].c: a problem at a deeper member keeps its own path.
  std::string out(key);
  if (inner.starts_with('[')) return out + inner;
  const auto colon = inner.find(": ");
  const auto space = inner.find(' ');
  if (colon != std::string::npos && colon < space) return out + "." + inner;
  return out + ": " + inner;
}

std::string prefixed_index(std::size_t index, const std::string& inner) {
  std::string out = "[" + std::to_string(index) + "]";
  if (inner.starts_with('[')) return out + inner;
  const auto colon = inner.find(": ");
  const auto space = inner.find(' ');
  if (colon != std::string::npos && colon < space) return out + "." + inner;
  return out + ": " + inner;
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string unknown_field(std::string_view key) { return "unknown field `" + std::string(key) + "`"; }

std::string not_a_choice(std::string_view text) { return "unknown value `" + std::string(text) + "`"; }

std::string integer_problem(const Value& value, IntegerProblem problem, bool is_signed, int bits) {
  const std::string kind =
      std::string(is_signed ? "a signed " : "an unsigned ") + std::to_string(bits) + "-bit integer";
  if (problem == IntegerProblem::kNotInteger) return invalid_type(value, kind);
  return "integer " + value.dump() + " is out of range for " + kind;
}

bool in_choices(std::span<const std::string_view> choices, std::string_view text) {
  for (std::string_view choice : choices) {
    if (choice == text) return true;
  }
  return false;
}

}  // namespace detail
}  // namespace varnel::json
