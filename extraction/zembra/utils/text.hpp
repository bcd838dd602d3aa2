#pragma once

// Small text helpers over UTF-8.

#include <string_view>

namespace zembra::utils {

// The value of an ASCII hexadecimal digit (either case), or -1 for any other character.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True for the code points of the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

// `text` without leading and trailing Unicode white space. Bytes that are not valid UTF-8 are
// never white space.
std::string_view trim_unicode_white_space(std::string_view text);
std::string_view trim_leading_unicode_white_space(std::string_view text);
std::string_view trim_trailing_unicode_white_space(std::string_view text);

// True when `text` holds a character of the White_Space property.
bool contains_unicode_white_space(std::string_view text);

}  // namespace zembra::utils
