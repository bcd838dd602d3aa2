#include "zembra/codec/json_reader.hpp"

#include <cassert>
#include <charconv>
#include <cmath>

#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::codec {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }


}  // namespace

std::string JsonSource::suffix_for(std::size_t offset, bool at_char) const {
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < offset && i < input_.size(); ++i) {
    if (input_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  const std::size_t column = offset - line_start + (at_char ? 1 : 0);
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

ZembraError JsonSource::error_at(CodecErrorKind kind, std::string message, std::size_t offset, bool at_char) const {
  return make_codec_error(kind, message + suffix_for(offset, at_char), offset);
}

ZembraError JsonSource::error(CodecErrorKind kind, std::string message) const {
  return error_at(kind, std::move(message), pos_, false);
}

ZembraError JsonSource::too_many_elements(const Head&, std::size_t, std::string_view) const {
  // The reader has just consumed the comma before the extra element.
  return error_at(CodecErrorKind::TrailingCharacters, "trailing characters", pos_ - 1, true);
}

void JsonSource::skip_white_space() {
  while (pos_ < input_.size()) {
    const char c = input_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

Status JsonSource::enter(bool map, std::size_t at) {
  if (stack_.size() + 1 >= kDepthLimit)
    return error_at(CodecErrorKind::DepthLimit, "recursion limit exceeded", at, true);
  stack_.push_back(Frame{map, true});
  return {};
}

Status JsonSource::expect_word(std::string_view word) {
  for (char expected : word) {
    if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a value");
    if (input_[pos_] != expected) return error_at(CodecErrorKind::Syntax, "expected ident", pos_, true);
    ++pos_;
  }
  return {};
}

Result<Head> JsonSource::next_value() {
  skip_white_space();
  if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a value");
  Head head;
  const std::size_t start = pos_;
  switch (input_[pos_]) {
    case 'n':
      ++pos_;
      ZEMBRA_TRY_VOID(expect_word("ull"));
      head.kind = ValueKind::Null;
      return head;
    case 't':
      ++pos_;
      ZEMBRA_TRY_VOID(expect_word("rue"));
      head.kind = ValueKind::Bool;
      head.boolean = true;
      return head;
    case 'f':
      ++pos_;
      ZEMBRA_TRY_VOID(expect_word("alse"));
      head.kind = ValueKind::Bool;
      return head;
    case '"':
      ++pos_;
      return parse_string();
    case '[':
      ZEMBRA_TRY_VOID(enter(false, start));
      ++pos_;
      head.kind = ValueKind::Array;
      return head;
    case '{':
      ZEMBRA_TRY_VOID(enter(true, start));
      ++pos_;
      head.kind = ValueKind::Map;
      return head;
    default:
      if (input_[pos_] == '-' || is_digit(input_[pos_])) return parse_number();
      return error_at(CodecErrorKind::Syntax, "expected value", pos_, true);
  }
}

Result<bool> JsonSource::next_element() {
  assert(!stack_.empty());
  Frame& frame = stack_.back();
  skip_white_space();
  if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a list");
  const char c = input_[pos_];
  if (c == ']') {
    ++pos_;
    stack_.pop_back();
    return false;
  }
  if (frame.first) {
    frame.first = false;
    return true;
  }
  if (c != ',') return error_at(CodecErrorKind::Syntax, "expected `,` or `]`", pos_, true);
  ++pos_;
  skip_white_space();
  if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a value");
  if (input_[pos_] == ']') return error_at(CodecErrorKind::Syntax, "trailing comma", pos_, true);
  return true;
}

Result<bool> JsonSource::next_key(Head& key) {
  assert(!stack_.empty());
  Frame& frame = stack_.back();
  skip_white_space();
  if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing an object");
  char c = input_[pos_];
  if (c == '}') {
    ++pos_;
    stack_.pop_back();
    return false;
  }
  if (frame.first) {
    frame.first = false;
  } else {
    if (c != ',') return error_at(CodecErrorKind::Syntax, "expected `,` or `}`", pos_, true);
    ++pos_;
    skip_white_space();
    if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a value");
    c = input_[pos_];
    if (c == '}') return error_at(CodecErrorKind::Syntax, "trailing comma", pos_, true);
  }
  if (c != '"') return error_at(CodecErrorKind::Syntax, "key must be a string", pos_, true);
  ++pos_;
  key = ZEMBRA_TRY(parse_string());
  skip_white_space();
  if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing an object");
  if (input_[pos_] != ':') return error_at(CodecErrorKind::Syntax, "expected `:`", pos_, true);
  ++pos_;
  return true;
}

Status JsonSource::finish() {
  skip_white_space();
  if (pos_ < input_.size()) return error_at(CodecErrorKind::TrailingCharacters, "trailing characters", pos_, true);
  return {};
}

Status JsonSource::append_escape() {
  // pos_ is just past the backslash.
  if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a string");
  const char c = input_[pos_++];
  switch (c) {
    case '"': scratch_.push_back('"'); return {};
    case '\\': scratch_.push_back('\\'); return {};
    case '/': scratch_.push_back('/'); return {};
    case 'b': scratch_.push_back('\b'); return {};
    case 'f': scratch_.push_back('\f'); return {};
    case 'n': scratch_.push_back('\n'); return {};
    case 'r': scratch_.push_back('\r'); return {};
    case 't': scratch_.push_back('\t'); return {};
    case 'u': break;
    default: return error_at(CodecErrorKind::Syntax, "invalid escape", pos_ - 1, true);
  }
  const auto read_hex4 = [&]() -> Result<std::uint32_t> {
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a string");
      const int digit = utils::hex_digit_value(input_[pos_]);
      if (digit < 0) return error_at(CodecErrorKind::Syntax, "invalid escape", pos_, true);
      code = code * 16 + static_cast<std::uint32_t>(digit);
      ++pos_;
    }
    return code;
  };
  std::uint32_t code = ZEMBRA_TRY(read_hex4());
  if (code >= 0xDC00 && code <= 0xDFFF)
    return error_at(CodecErrorKind::Syntax, "invalid unicode code point", pos_ - 1, true);
  if (code >= 0xD800 && code <= 0xDBFF) {
    if (pos_ + 1 >= input_.size() || input_[pos_] != '\\' || input_[pos_ + 1] != 'u') {
      if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a string");
      return error_at(CodecErrorKind::Syntax, "lone leading surrogate in hex escape", pos_ - 1, true);
    }
    pos_ += 2;
    const std::uint32_t low = ZEMBRA_TRY(read_hex4());
    if (low < 0xDC00 || low > 0xDFFF)
      return error_at(CodecErrorKind::Syntax, "lone leading surrogate in hex escape", pos_ - 1, true);
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  utils::append_utf8(scratch_, code);
  return {};
}

Result<Head> JsonSource::parse_string() {
  // pos_ is just past the opening quotation mark.
  const std::size_t start = pos_;
  bool escaped = false;
  while (true) {
    if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a string");
    const auto c = static_cast<unsigned char>(input_[pos_]);
    if (c == '"') break;
    if (c == '\\') {
      if (!escaped) {
        scratch_.assign(input_.substr(start, pos_ - start));
        escaped = true;
      }
      ++pos_;
      ZEMBRA_TRY_VOID(append_escape());
      continue;
    }
    if (c < 0x20)
      return error_at(CodecErrorKind::Syntax, "control character (\\u0000-\\u001F) found while parsing a string",
                      pos_, true);
    std::size_t length = 1;
    if (c >= 0x80) {
      length = utils::utf8_sequence_length(input_.substr(pos_));
      if (length == 0) return error_at(CodecErrorKind::Syntax, "invalid unicode code point", pos_, true);
    }
    if (escaped) scratch_.append(input_.data() + pos_, length);
    pos_ += length;
  }
  Head head;
  head.kind = ValueKind::Str;
  head.text = escaped ? std::string_view(scratch_) : input_.substr(start, pos_ - start);
  ++pos_;  // the closing quotation mark
  return head;
}

Result<Head> JsonSource::parse_number() {
  const std::size_t start = pos_;
  const bool negative = input_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a value");
  if (!is_digit(input_[pos_])) return error_at(CodecErrorKind::Syntax, "invalid number", pos_, true);
  if (input_[pos_] == '0') {
    ++pos_;
    if (pos_ < input_.size() && is_digit(input_[pos_]))
      return error_at(CodecErrorKind::Syntax, "invalid number", pos_, true);
  } else {
    while (pos_ < input_.size() && is_digit(input_[pos_])) ++pos_;
  }
  bool is_float = false;
  bool negative_exponent = false;
  if (pos_ < input_.size() && input_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a value");
    if (!is_digit(input_[pos_])) return error_at(CodecErrorKind::Syntax, "invalid number", pos_, true);
    while (pos_ < input_.size() && is_digit(input_[pos_])) ++pos_;
  }
  if (pos_ < input_.size() && (input_[pos_] == 'e' || input_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < input_.size() && (input_[pos_] == '+' || input_[pos_] == '-')) {
      negative_exponent = input_[pos_] == '-';
      ++pos_;
    }
    if (pos_ >= input_.size()) return error(CodecErrorKind::EndOfInput, "EOF while parsing a value");
    if (!is_digit(input_[pos_])) return error_at(CodecErrorKind::Syntax, "invalid number", pos_, true);
    while (pos_ < input_.size() && is_digit(input_[pos_])) ++pos_;
  }
  const char* first = input_.data() + start;
  const char* last = input_.data() + pos_;
  Head head;
  if (!is_float) {
    if (!negative) {
      std::uint64_t value = 0;
      if (std::from_chars(first, last, value).ec == std::errc()) {
        head.kind = ValueKind::UInt;
        head.uint = value;
        return head;
      }
    } else {
      std::int64_t value = 0;
      if (std::from_chars(first, last, value).ec == std::errc()) {
        head.kind = ValueKind::Int;
        head.sint = value;
        return head;
      }
    }
    // An integer beyond 64 bits is read as a float, like any other number.
  }
  double value = 0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small to represent is zero; too large is an error.
    if (!negative_exponent) return error_at(CodecErrorKind::Syntax, "number out of range", start, true);
    value = negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc()) {
    return error_at(CodecErrorKind::Syntax, "invalid number", start, true);
  }
  head.kind = ValueKind::Float;
  head.number = value;
  return head;
}

}  // namespace zembra::codec
