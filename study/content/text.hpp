#pragma once

// Small UTF-8 helpers shared by the card content rules. Texts that reach them come from the JSON
// core, which only holds valid UTF-8; a stray invalid byte is read as one character of its own
// so that no helper can loop or read past the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::study::cards::text {

// Decodes the character that starts at byte offset `at` and returns its code point; `length`
// receives its byte length (at least 1).
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length);

// Byte length of the character that starts at `at` (1 for an invalid byte).
std::size_t char_length_at(std::string_view text, std::size_t at);

// Number of characters (Unicode scalar values).
std::size_t char_count(std::string_view text);

// True when the character count exceeds `limit`, without counting past it.
bool char_count_exceeds(std::string_view text, std::size_t limit);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// U+0000 to U+001F and U+007F to U+009F.
bool is_control(char32_t c);

// True when any character is a control character.
bool has_control(std::string_view text);

// Removes leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

// Splits at White_Space, drops empty pieces and joins the rest with single spaces.
std::string collapse_white_space(std::string_view text);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t c);

bool is_ascii_hex_digit(char c);

}  // namespace varnel::study::cards::text
