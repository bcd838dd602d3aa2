#pragma once

// UTF-8 checks shared by the codec and the configuration writers.

#include <cstddef>
#include <string>
#include <string_view>

namespace zembra::utils {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The length of the well-formed UTF-8 sequence starting at `text[0]`, or 0 when none starts there.
std::size_t utf8_sequence_length(std::string_view text);

}  // namespace zembra::utils
