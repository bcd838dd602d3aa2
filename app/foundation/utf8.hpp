#pragma once

#include <cstddef>
#include <string_view>

namespace varnel {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The character at text[at] (at < text.size()) and, in `length`, its byte length. A byte that
// does not begin a complete sequence reads as U+FFFD of length 1.
char32_t decode_utf8_at(std::string_view text, std::size_t at, std::size_t& length);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// The text without the Unicode white space at its start and end.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace varnel
