#include "zembra/codec/msgpack_writer.hpp"

#include <bit>
#include <cstring>

#include "zembra/codec/error.hpp"

namespace zembra::codec {

void MsgpackWriter::put(std::span<const std::uint8_t> bytes) {
  if (!ok()) return;
  if (buffer_) {
    buffer_->insert(buffer_->end(), bytes.begin(), bytes.end());
    return;
  }
  Status status = sink_->write(bytes);
  if (!status.ok()) fail(std::move(status).error());
}

void MsgpackWriter::put_sized(std::uint8_t marker, std::uint64_t value, int width) {
  std::uint8_t bytes[9];
  bytes[0] = marker;
  for (int i = 0; i < width; ++i) bytes[1 + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
  put(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(width) + 1));
}

bool MsgpackWriter::length_header(std::size_t count, std::uint8_t fix_base, std::size_t fix_limit,
                                  std::uint8_t marker8, std::uint8_t marker16, std::uint8_t marker32) {
  if (count <= fix_limit && fix_base != 0) {
    put_byte(static_cast<std::uint8_t>(fix_base | count));
  } else if (count <= 0xFF && marker8 != 0) {
    put_sized(marker8, count, 1);
  } else if (count <= 0xFFFF) {
    put_sized(marker16, count, 2);
  } else if (count <= 0xFFFFFFFFu) {
    put_sized(marker32, count, 4);
  } else {
    fail(make_codec_error(CodecErrorKind::Write,
                          "a value of " + std::to_string(count) + " items is too large for MessagePack", 0));
    return false;
  }
  return true;
}

void MsgpackWriter::null() { put_byte(0xC0); }

void MsgpackWriter::boolean(bool value) { put_byte(value ? 0xC3 : 0xC2); }

void MsgpackWriter::unsigned_integer(std::uint64_t value) {
  if (value <= 0x7F)
    put_byte(static_cast<std::uint8_t>(value));
  else if (value <= 0xFF)
    put_sized(0xCC, value, 1);
  else if (value <= 0xFFFF)
    put_sized(0xCD, value, 2);
  else if (value <= 0xFFFFFFFFu)
    put_sized(0xCE, value, 4);
  else
    put_sized(0xCF, value, 8);
}

void MsgpackWriter::signed_integer(std::int64_t value) {
  if (value >= 0) return unsigned_integer(static_cast<std::uint64_t>(value));
  const auto bits = static_cast<std::uint64_t>(value);
  if (value >= -32)
    put_byte(static_cast<std::uint8_t>(bits));
  else if (value >= INT8_MIN)
    put_sized(0xD0, bits & 0xFF, 1);
  else if (value >= INT16_MIN)
    put_sized(0xD1, bits & 0xFFFF, 2);
  else if (value >= INT32_MIN)
    put_sized(0xD2, bits & 0xFFFFFFFFu, 4);
  else
    put_sized(0xD3, bits, 8);
}

void MsgpackWriter::float64(double value) { put_sized(0xCB, std::bit_cast<std::uint64_t>(value), 8); }

void MsgpackWriter::float32(float value) { put_sized(0xCA, std::bit_cast<std::uint32_t>(value), 4); }

void MsgpackWriter::string(std::string_view text) {
  if (!length_header(text.size(), 0xA0, 31, 0xD9, 0xDA, 0xDB)) return;
  put(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void MsgpackWriter::bytes(std::span<const std::uint8_t> data) {
  // bin has no fix form: bin 8 even for an empty buffer.
  if (!length_header(data.size(), 0, 0, 0xC4, 0xC5, 0xC6)) return;
  put(data);
}

void MsgpackWriter::raw_value(std::span<const std::uint8_t> encoded) { put(encoded); }

void MsgpackWriter::begin_array(std::size_t count) { length_header(count, 0x90, 15, 0, 0xDC, 0xDD); }

void MsgpackWriter::begin_map(std::size_t count) { length_header(count, 0x80, 15, 0, 0xDE, 0xDF); }

}  // namespace zembra::codec
