#pragma once

// Test helpers for table tests of record forms: the error text of a read (without the JSON
// reader's " at line L column C" suffix), or "(read)" when the input reads.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hex.hpp"
#include "zembra/codec/codec.hpp"

namespace zembra::testing {

inline std::string without_position(std::string message) {
  const std::size_t at = message.rfind(" at line ");
  if (at != std::string::npos) message.resize(at);
  return message;
}

template <class T>
std::string json_outcome(std::string_view text) {
  const auto result = codec::from_json<T>(text);
  return result.ok() ? "(read)" : without_position(result.error().message());
}

template <class T>
std::string msgpack_outcome(std::string_view hex_bytes) {
  const auto result = codec::from_msgpack<T>(hex(hex_bytes));
  return result.ok() ? "(read)" : result.error().message();
}

struct Row {
  const char* input;   // JSON text, or MessagePack bytes in hex
  const char* outcome; // "(read)", or the error text
};

template <class T>
std::string json_of(const T& value) {
  return *codec::to_json(value);
}

template <class T>
std::string hex_of(const T& value, codec::RecordForm form) {
  return to_hex(*codec::to_msgpack(value, form));
}

// A short text as a MessagePack fixstr, in hex: "a2 69 64" for "id".
inline std::string fixstr_hex(std::string_view text) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(0xA0 | text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return to_hex(bytes);
}

// Rows of (input, outcome), built at run time where inputs are composed.
using TextRows = std::vector<std::pair<std::string, std::string>>;

template <class T>
void expect_json_rows(const TextRows& rows) {
  for (const auto& [input, outcome] : rows) EXPECT_EQ(json_outcome<T>(input), outcome) << input;
}

template <class T>
void expect_msgpack_rows(const TextRows& rows) {
  for (const auto& [input, outcome] : rows) EXPECT_EQ(msgpack_outcome<T>(input), outcome) << input;
}

// Writes the value in all three forms and reads each back.
template <class T>
::testing::AssertionResult round_trips(const T& value) {
  const auto json = codec::to_json(value);
  if (!json.ok()) return ::testing::AssertionFailure() << "JSON write: " << json.error().message();
  const auto from_json = codec::from_json<T>(*json);
  if (!from_json.ok()) return ::testing::AssertionFailure() << "JSON read: " << from_json.error().message() << "\n" << *json;
  if (!(*from_json == value)) return ::testing::AssertionFailure() << "JSON differs: " << *json;
  for (const auto form : {codec::RecordForm::Map, codec::RecordForm::Array}) {
    const auto bytes = codec::to_msgpack(value, form);
    if (!bytes.ok()) return ::testing::AssertionFailure() << "MessagePack write: " << bytes.error().message();
    const auto back = codec::from_msgpack<T>(*bytes);
    if (!back.ok()) return ::testing::AssertionFailure() << "MessagePack read: " << back.error().message();
    if (!(*back == value))
      return ::testing::AssertionFailure() << "MessagePack differs in the " << (form == codec::RecordForm::Map ? "map" : "array") << " form";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zembra::testing
