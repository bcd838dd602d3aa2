#pragma once

#include <string_view>

namespace zembra::extraction::math_text {

// The text trimmed of white space, without one pair of TeX math delimiters around it: "$$...$$"
// or "\[...\]" (when longer than 4 bytes and the inside holds no unescaped delimiter of the same
// kind), else "$...$" (at least 3 bytes, no unescaped "$" inside); the inside is trimmed too.
// Unescaped means not preceded by a backslash.
std::string_view strip_math_delimiters(std::string_view text);

}  // namespace zembra::extraction::math_text
