#include "zembra/codec/json_writer.hpp"

#include <cmath>

#include "zembra/codec/number_text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::codec {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const std::size_t length = utils::utf8_sequence_length(text.substr(i));
      if (length == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD
        ++i;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
      continue;
    }
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xF]);
        } else {
          out.push_back(static_cast<char>(byte));
        }
    }
    ++i;
  }
  out.push_back('"');
}

void JsonWriter::before_value() {
  if (need_comma_) out_.push_back(',');
  need_comma_ = true;
}

void JsonWriter::null() {
  if (!ok()) return;
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  if (!ok()) return;
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  if (!ok()) return;
  before_value();
  append_unsigned(out_, value);
}

void JsonWriter::signed_integer(std::int64_t value) {
  if (!ok()) return;
  before_value();
  append_signed(out_, value);
}

void JsonWriter::float64(double value) {
  if (!ok()) return;
  before_value();
  if (std::isfinite(value))
    append_double(out_, value);
  else
    out_ += "null";
}

void JsonWriter::float32(float value) {
  if (!ok()) return;
  before_value();
  if (std::isfinite(value))
    append_float(out_, value);
  else
    out_ += "null";
}

void JsonWriter::string(std::string_view text) {
  if (!ok()) return;
  before_value();
  append_json_string(out_, text);
}

void JsonWriter::bytes(std::span<const std::uint8_t> data) {
  if (!ok()) return;
  before_value();
  out_.push_back('[');
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i > 0) out_.push_back(',');
    append_unsigned(out_, data[i]);
  }
  out_.push_back(']');
}

void JsonWriter::raw_value(std::string_view json) {
  if (!ok()) return;
  before_value();
  out_ += json;
}

void JsonWriter::begin_array(std::size_t) {
  if (!ok()) return;
  before_value();
  out_.push_back('[');
  need_comma_ = false;
}

void JsonWriter::end_array() {
  if (!ok()) return;
  out_.push_back(']');
  need_comma_ = true;
}

void JsonWriter::begin_map(std::size_t) {
  if (!ok()) return;
  before_value();
  out_.push_back('{');
  need_comma_ = false;
}

void JsonWriter::end_map() {
  if (!ok()) return;
  out_.push_back('}');
  need_comma_ = true;
}

void JsonWriter::key(std::string_view name) {
  if (!ok()) return;
  if (need_comma_) out_.push_back(',');
  append_json_string(out_, name);
  out_.push_back(':');
  need_comma_ = false;
}

}  // namespace zembra::codec
