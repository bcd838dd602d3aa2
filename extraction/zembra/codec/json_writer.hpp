#pragma once

// The compact JSON writer: no white space, strings with the usual escapes, integers as digits,
// floats in the shortest round-trip form with a fraction or exponent, non-finite floats as null.
//
// Commas are placed by the writer: a caller writes values, keys and container bounds in order.
// Writing into memory cannot fail; `fail` lets a value that cannot be written (a path that is not
// UTF-8) stop the writing, after which every call does nothing and `status()` holds that error.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zembra/codec/error.hpp"
#include "zembra/result.hpp"

namespace zembra::codec {

class JsonWriter : public WriterError {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // JSON has only the keyed form of a record.
  bool keyed() const { return true; }

  void null();
  void boolean(bool value);
  void unsigned_integer(std::uint64_t value);
  void signed_integer(std::int64_t value);
  void float64(double value);
  void float32(float value);
  // Text that is not valid UTF-8 is written with U+FFFD for each undecodable sequence, so the
  // output is always valid JSON.
  void string(std::string_view text);
  // A byte buffer: an array of the bytes as decimal numbers.
  void bytes(std::span<const std::uint8_t> data);
  // Inserts already-encoded JSON text as one value.
  void raw_value(std::string_view json);

  // The counts are those of the MessagePack writer's interface; JSON needs none.
  void begin_array(std::size_t count = 0);
  void end_array();
  void begin_map(std::size_t count = 0);
  void end_map();
  void key(std::string_view name);


 private:
  void before_value();

  std::string& out_;
  bool need_comma_ = false;
};

// Appends `text` as a JSON string literal.
void append_json_string(std::string& out, std::string_view text);

}  // namespace zembra::codec
