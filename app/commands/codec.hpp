#pragma once

// How command arguments are decoded from JSON and results encoded to JSON. Primitive types,
// optional values, lists and raw JSON are handled here; a record type T provides, in its own
// namespace (found by argument-dependent lookup),
//
//   bool decode_json(const json::Value& value, T& out, std::string& error);
//   json::Value encode_json(const T& value);
//
// Records read their members with json::ObjectReader and, for nested values, read_field below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/json.hpp"

namespace varnel::app::commands {

// "invalid type: <actual>, expected <expected>".
std::string invalid_type(const json::Value& value, std::string_view expected);

template <class T, class = void>
struct Codec {
  static bool decode(const json::Value& value, T& out, std::string& error) {
    return decode_json(value, out, error);
  }
  static json::Value encode(const T& value) { return encode_json(value); }
};

template <>
struct Codec<json::Value> {
  static bool decode(const json::Value& value, json::Value& out, std::string&) {
    out = value;
    return true;
  }
  static json::Value encode(const json::Value& value) { return value; }
};

template <>
struct Codec<std::string> {
  static bool decode(const json::Value& value, std::string& out, std::string& error) {
    if (!value.is_string()) {
      error = invalid_type(value, "a string");
      return false;
    }
    out = value.get<std::string>();
    return true;
  }
  static json::Value encode(const std::string& value) { return value; }
};

template <>
struct Codec<bool> {
  static bool decode(const json::Value& value, bool& out, std::string& error) {
    if (!value.is_boolean()) {
      error = invalid_type(value, "a boolean");
      return false;
    }
    out = value.get<bool>();
    return true;
  }
  static json::Value encode(bool value) { return value; }
};

template <>
struct Codec<std::int64_t> {
  static bool decode(const json::Value& value, std::int64_t& out, std::string& error);
  static json::Value encode(std::int64_t value) { return value; }
};

template <>
struct Codec<std::uint64_t> {
  static bool decode(const json::Value& value, std::uint64_t& out, std::string& error);
  static json::Value encode(std::uint64_t value) { return value; }
};

template <>
struct Codec<double> {
  static bool decode(const json::Value& value, double& out, std::string& error) {
    if (!value.is_number()) {
      error = invalid_type(value, "a number");
      return false;
    }
    out = value.get<double>();
    return true;
  }
  static json::Value encode(double value) { return value; }
};

template <class T>
struct Codec<std::optional<T>> {
  static bool decode(const json::Value& value, std::optional<T>& out, std::string& error) {
    if (value.is_null()) {
      out.reset();
      return true;
    }
    T inner{};
    if (!Codec<T>::decode(value, inner, error)) return false;
    out = std::move(inner);
    return true;
  }
  static json::Value encode(const std::optional<T>& value) {
    return value ? Codec<T>::encode(*value) : json::Value(nullptr);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool decode(const json::Value& value, std::vector<T>& out, std::string& error) {
    if (!value.is_array()) {
      error = invalid_type(value, "a list");
      return false;
    }
    out.clear();
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      T item{};
      if (!Codec<T>::decode(value[i], item, error)) {
        error = "item " + std::to_string(i) + ": " + error;
        return false;
      }
      out.push_back(std::move(item));
    }
    return true;
  }
  static json::Value encode(const std::vector<T>& value) {
    json::Value out = json::Value::array();
    for (const auto& item : value) out.push_back(Codec<T>::encode(item));
    return out;
  }
};

// Reads a required member of a record with its codec; null and absence are refused.
template <class T>
bool read_field(json::ObjectReader& reader, std::string_view key, T& out) {
  if (!reader.ok()) return false;
  const json::Value* member = reader.find(key);
  if (member == nullptr) return reader.fail("missing field `" + std::string(key) + "`");
  std::string error;
  if (!Codec<T>::decode(*member, out, error)) {
    return reader.fail("field `" + std::string(key) + "`: " + error);
  }
  return true;
}

// Reads an optional member: absent and null give nullopt.
template <class T>
bool read_field(json::ObjectReader& reader, std::string_view key, std::optional<T>& out) {
  if (!reader.ok()) return false;
  const json::Value* member = reader.find(key);
  if (member == nullptr || member->is_null()) {
    out.reset();
    return true;
  }
  T inner{};
  std::string error;
  if (!Codec<T>::decode(*member, inner, error)) {
    return reader.fail("field `" + std::string(key) + "`: " + error);
  }
  out = std::move(inner);
  return true;
}

// Like the optional form, but an absent or null member keeps the given default.
template <class T>
bool read_field_or(json::ObjectReader& reader, std::string_view key, T& out, T fallback) {
  std::optional<T> value;
  if (!read_field(reader, key, value)) return false;
  out = value ? std::move(*value) : std::move(fallback);
  return true;
}

}  // namespace varnel::app::commands
