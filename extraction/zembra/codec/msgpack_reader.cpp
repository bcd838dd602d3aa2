#include "zembra/codec/msgpack_reader.hpp"

#include <bit>
#include <cassert>
#include <cstdio>

namespace zembra::codec {

ZembraError MsgpackSource::error(CodecErrorKind kind, std::string message) const {
  return make_codec_error(kind, std::move(message), pos_);
}

ZembraError MsgpackSource::end_of_input() const {
  return error(CodecErrorKind::EndOfInput, "unexpected end of input");
}

ZembraError MsgpackSource::too_many_elements(const Head& array, std::size_t, std::string_view length_text) const {
  return error(CodecErrorKind::InvalidLength, invalid_length_text(array.count, length_text));
}

Result<std::uint64_t> MsgpackSource::read_be(int width) {
  if (remaining_bytes() < static_cast<std::size_t>(width)) return end_of_input();
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | input_[pos_ + static_cast<std::size_t>(i)];
  pos_ += static_cast<std::size_t>(width);
  return value;
}

Status MsgpackSource::enter(std::uint32_t count) {
  if (stack_.size() + 1 >= kDepthLimit) return error(CodecErrorKind::DepthLimit, "depth limit exceeded");
  stack_.push_back(Frame{count});
  return {};
}

Result<Head> MsgpackSource::next_value_slow() {
  if (remaining_bytes() == 0) return end_of_input();
  const std::uint8_t marker = input_[pos_++];
  Head head;
  const auto unsigned_value = [&](std::uint64_t value, IntForm form) {
    head.kind = ValueKind::UInt;
    head.uint = value;
    head.form = form;
    return head;
  };
  const auto signed_value = [&](std::int64_t value) {
    head.kind = ValueKind::Int;
    head.sint = value;
    return head;
  };
  // str, bin and ext payloads: the length must fit in what is left.
  const auto payload = [&](ValueKind kind, std::uint64_t length) -> Result<Head> {
    if (length > remaining_bytes()) return end_of_input();
    head.kind = kind;
    head.text = std::string_view(reinterpret_cast<const char*>(input_.data() + pos_), length);
    head.count = static_cast<std::uint32_t>(length);
    head.counted = true;
    pos_ += length;
    return head;
  };
  const auto container = [&](ValueKind kind, std::uint64_t count) -> Result<Head> {
    const std::uint64_t minimum_bytes = kind == ValueKind::Map ? count * 2 : count;
    if (minimum_bytes > remaining_bytes()) return end_of_input();
    ZEMBRA_TRY_VOID(enter(static_cast<std::uint32_t>(count)));
    head.kind = kind;
    head.count = static_cast<std::uint32_t>(count);
    head.counted = true;
    return head;
  };
  const auto extension = [&](std::uint64_t length) -> Result<Head> {
    if (remaining_bytes() < 1) return end_of_input();
    ++pos_;  // the extension type
    return payload(ValueKind::Ext, length);
  };

  if (marker <= 0x7F) return unsigned_value(marker, IntForm::FixInt);
  if (marker >= 0xE0) return signed_value(static_cast<std::int8_t>(marker));
  if (marker >= 0xA0 && marker <= 0xBF) return payload(ValueKind::Str, marker & 0x1F);
  if (marker >= 0x90 && marker <= 0x9F) return container(ValueKind::Array, marker & 0x0F);
  if (marker >= 0x80 && marker <= 0x8F) return container(ValueKind::Map, marker & 0x0F);
  switch (marker) {
    case 0xC0: head.kind = ValueKind::Null; return head;
    case 0xC2: head.kind = ValueKind::Bool; return head;
    case 0xC3: head.kind = ValueKind::Bool; head.boolean = true; return head;
    case 0xC4: return payload(ValueKind::Bin, ZEMBRA_TRY(read_be(1)));
    case 0xC5: return payload(ValueKind::Bin, ZEMBRA_TRY(read_be(2)));
    case 0xC6: return payload(ValueKind::Bin, ZEMBRA_TRY(read_be(4)));
    case 0xC7: return extension(ZEMBRA_TRY(read_be(1)));
    case 0xC8: return extension(ZEMBRA_TRY(read_be(2)));
    case 0xC9: return extension(ZEMBRA_TRY(read_be(4)));
    case 0xCA:
      head.kind = ValueKind::Float;
      head.number = std::bit_cast<float>(static_cast<std::uint32_t>(ZEMBRA_TRY(read_be(4))));
      head.single = true;
      return head;
    case 0xCB:
      head.kind = ValueKind::Float;
      head.number = std::bit_cast<double>(ZEMBRA_TRY(read_be(8)));
      return head;
    case 0xCC: return unsigned_value(ZEMBRA_TRY(read_be(1)), IntForm::U8);
    case 0xCD: return unsigned_value(ZEMBRA_TRY(read_be(2)), IntForm::U16);
    case 0xCE: return unsigned_value(ZEMBRA_TRY(read_be(4)), IntForm::U32);
    case 0xCF: return unsigned_value(ZEMBRA_TRY(read_be(8)), IntForm::U64);
    case 0xD0: return signed_value(static_cast<std::int8_t>(ZEMBRA_TRY(read_be(1))));
    case 0xD1: return signed_value(static_cast<std::int16_t>(ZEMBRA_TRY(read_be(2))));
    case 0xD2: return signed_value(static_cast<std::int32_t>(ZEMBRA_TRY(read_be(4))));
    case 0xD3: return signed_value(static_cast<std::int64_t>(ZEMBRA_TRY(read_be(8))));
    case 0xD4: return extension(1);
    case 0xD5: return extension(2);
    case 0xD6: return extension(4);
    case 0xD7: return extension(8);
    case 0xD8: return extension(16);
    case 0xD9: return payload(ValueKind::Str, ZEMBRA_TRY(read_be(1)));
    case 0xDA: return payload(ValueKind::Str, ZEMBRA_TRY(read_be(2)));
    case 0xDB: return payload(ValueKind::Str, ZEMBRA_TRY(read_be(4)));
    case 0xDC: return container(ValueKind::Array, ZEMBRA_TRY(read_be(2)));
    case 0xDD: return container(ValueKind::Array, ZEMBRA_TRY(read_be(4)));
    case 0xDE: return container(ValueKind::Map, ZEMBRA_TRY(read_be(2)));
    case 0xDF: return container(ValueKind::Map, ZEMBRA_TRY(read_be(4)));
    default: break;
  }
  // 0xC1 is the one marker MessagePack never uses.
  char text[48];
  std::snprintf(text, sizeof text, "invalid MessagePack marker 0x%02x", marker);
  --pos_;
  return error(CodecErrorKind::Syntax, text);
}

Status MsgpackSource::finish() {
  if (remaining_bytes() != 0) return error(CodecErrorKind::TrailingCharacters, "trailing bytes after the value");
  return {};
}

}  // namespace zembra::codec
