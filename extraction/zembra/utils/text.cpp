#include "zembra/utils/text.hpp"

#include <cstdint>

#include "zembra/utils/utf8.hpp"

namespace zembra::utils {
namespace {

char32_t decode(std::string_view text, std::size_t length) { return decode_utf8_sequence(text, length); }

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_leading_unicode_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    if (length == 0 || !is_unicode_white_space(decode(text, length))) break;
    text.remove_prefix(length);
  }
  return text;
}

bool contains_unicode_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    if (length != 0 && is_unicode_white_space(decode(text, length))) return true;
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return false;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  return trim_trailing_unicode_white_space(trim_leading_unicode_white_space(text));
}

std::string_view trim_trailing_unicode_white_space(std::string_view text) {
  while (!text.empty()) {
    // The last sequence starts at the last byte that is not a continuation byte.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    const std::string_view last = text.substr(start);
    const std::size_t length = utf8_sequence_length(last);
    if (length != last.size() || !is_unicode_white_space(decode(last, length))) break;
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace zembra::utils
