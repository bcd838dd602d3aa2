#pragma once

#include <cstddef>
#include <string_view>

namespace varnel {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The byte length of the well-formed (strict) sequence at text[at] (at < text.size()), its code
// point in `code_point` when given; 0 when no well-formed sequence starts there.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at, char32_t* code_point = nullptr);

// The character at text[at] (at < text.size()) and, in `length`, its byte length. A byte that
// does not begin a well-formed sequence reads as U+FFFD of length 1.
char32_t decode_utf8_at(std::string_view text, std::size_t at, std::size_t& length);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// The text without the Unicode white space at its start and end.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace varnel
