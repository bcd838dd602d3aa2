#pragma once

// UTF-8 checks shared by the codec, the configuration writers and the XML reader.

#include <cstddef>
#include <string>
#include <string_view>

namespace zembra::utils {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The offset of the first byte of `text` that does not begin a well-formed sequence, or npos when
// the whole text is well-formed. Runs of ASCII are checked 16 bytes at a time.
std::size_t find_invalid_utf8(std::string_view text);

// The length of the well-formed UTF-8 sequence starting at `text[0]`, or 0 when none starts there.
std::size_t utf8_sequence_length(std::string_view text);

// The code point of the well-formed sequence of `length` bytes (utf8_sequence_length) at the start
// of `text`.
char32_t decode_utf8_sequence(std::string_view text, std::size_t length);

// Appends the UTF-8 form of `code_point` (at most U+10FFFF; callers replace surrogates first).
void append_utf8(std::string& out, char32_t code_point);

// The scalar value at `pos`, advancing `pos` past it; a byte that starts no well-formed sequence
// gives U+FFFD and advances by one.
char32_t next_code_point(std::string_view text, std::size_t& pos);

}  // namespace zembra::utils
