#pragma once

// The MessagePack writer. Every value takes its shortest form: integers the smallest of positive
// fixint, uint 8/16/32/64 (negative values the smallest signed form), texts fixstr then str 8/16/32,
// byte buffers bin 8/16/32, arrays and maps their fix form then 16/32. 64-bit floats are always
// float 64 and 32-bit floats float 32, whole numbers included.
//
// Two flavours produce the same bytes:
//   - the buffer flavour appends to a byte vector and cannot fail;
//   - the fallible flavour appends through a ByteSink that may refuse bytes. Its first refusal is
//     kept as the writer's error, nothing more is written, and the owner discards the partial
//     output.
// The map-form setting chooses how records are written, for the whole value: on, as maps from
// wire names to values; off, as arrays of the values by position.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zembra/codec/error.hpp"
#include "zembra/result.hpp"

namespace zembra::codec {

// An output that can refuse bytes (a full buffer, a failed file).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual Status write(std::span<const std::uint8_t> bytes) = 0;
};

enum class RecordForm : std::uint8_t { Map, Array };

class MsgpackWriter : public WriterError {
 public:
  MsgpackWriter(std::vector<std::uint8_t>& out, RecordForm form) : buffer_(&out), form_(form) {}
  MsgpackWriter(ByteSink& sink, RecordForm form) : sink_(&sink), form_(form) {}
  MsgpackWriter(const MsgpackWriter&) = delete;
  MsgpackWriter& operator=(const MsgpackWriter&) = delete;

  // True when records are written as maps.
  bool keyed() const { return form_ == RecordForm::Map; }

  void null();
  void boolean(bool value);
  void unsigned_integer(std::uint64_t value);
  // Non-negative values take the unsigned forms.
  void signed_integer(std::int64_t value);
  void float64(double value);
  void float32(float value);
  void string(std::string_view text);
  void bytes(std::span<const std::uint8_t> data);
  // Inserts one already-encoded value.
  void raw_value(std::span<const std::uint8_t> encoded);

  void begin_array(std::size_t count);
  void end_array() {}
  void begin_map(std::size_t count);
  void end_map() {}
  // A map key: the name as str.
  void key(std::string_view name) { string(name); }


 private:
  void put(std::span<const std::uint8_t> bytes);
  void put_byte(std::uint8_t byte) { put(std::span<const std::uint8_t>(&byte, 1)); }
  // A marker followed by `width` bytes of `value`, most significant first.
  void put_sized(std::uint8_t marker, std::uint64_t value, int width);
  // The header of a str, bin, array or map of `count` items; false when it is too large.
  bool length_header(std::size_t count, std::uint8_t fix_base, std::size_t fix_limit, std::uint8_t marker8,
                     std::uint8_t marker16, std::uint8_t marker32);

  std::vector<std::uint8_t>* buffer_ = nullptr;
  ByteSink* sink_ = nullptr;
  RecordForm form_;
};

}  // namespace zembra::codec
