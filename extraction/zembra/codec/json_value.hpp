#pragma once

// A free-form JSON value (settings the library carries without reading, such as a request body
// or a schema). Objects keep their members in insertion order; a value read from JSON keeps the
// order of its input, and a member given twice keeps its first position and its last value.
//
// In MessagePack it is written by kind: null as nil, booleans, non-negative integers in the
// unsigned forms, negative ones in the signed forms, other numbers as float 64, strings as str,
// arrays as arrays, objects as maps.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "zembra/utils/ordered_map.hpp"

namespace zembra::codec {

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = utils::InsertionOrderedMap<std::string, JsonValue>;

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : value_(value) {}
  JsonValue(std::int64_t value) : value_(value) {}
  JsonValue(std::uint64_t value) : value_(value) {}
  JsonValue(int value) : value_(static_cast<std::int64_t>(value)) {}
  JsonValue(double value) : value_(value) {}
  JsonValue(std::string value) : value_(std::move(value)) {}
  JsonValue(const char* value) : value_(std::string(value)) {}
  JsonValue(Array value) : value_(std::move(value)) {}
  JsonValue(Object value) : value_(std::move(value)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(value_); }
  const bool* as_bool() const { return std::get_if<bool>(&value_); }
  const std::int64_t* as_signed() const { return std::get_if<std::int64_t>(&value_); }
  const std::uint64_t* as_unsigned() const { return std::get_if<std::uint64_t>(&value_); }
  const double* as_double() const { return std::get_if<double>(&value_); }
  const std::string* as_string() const { return std::get_if<std::string>(&value_); }
  const Array* as_array() const { return std::get_if<Array>(&value_); }
  Array* as_array() { return std::get_if<Array>(&value_); }
  const Object* as_object() const { return std::get_if<Object>(&value_); }
  Object* as_object() { return std::get_if<Object>(&value_); }

  // Same kind and same content; integers of the two signednesses compare by value.
  bool operator==(const JsonValue& other) const;

 private:
  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> value_;
};

}  // namespace zembra::codec
