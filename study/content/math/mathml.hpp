#pragma once

// MathML to LaTeX. A bounded subset of presentation markup is converted; everything else is
// refused with a precise message, so that the caller can keep the markup as literal text and
// say why. Failures are message sentences without a code.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/expected.hpp"

namespace varnel::study::cards::math::mathml {

inline constexpr std::size_t kMaxInputBytes = 65536;
inline constexpr std::size_t kMaxNodes = 2048;
inline constexpr std::size_t kMaxDepth = 32;
inline constexpr std::size_t kMaxLatexBytes = 16384;
inline constexpr std::size_t kMaxMatrixRows = 32;
inline constexpr std::size_t kMaxMatrixColumns = 32;
inline constexpr std::size_t kMaxFenceSeparators = 16;

struct MathmlFormula {
  std::string latex;     // passed validate_latex
  bool display = false;  // the root's display attribute is "block"
};

// The tag name when the text begins with a math element ("math" or a prefixed "p:math").
std::optional<std::string_view> root_name(std::string_view text);

// The byte length of the leading math element, found by a byte scan without an XML parser.
Expected<std::size_t, std::string> prefix_len(std::string_view text);

// Parses one complete math element (no network, no entity expansion, no DTD) and converts it.
Expected<MathmlFormula, std::string> parse(std::string_view text);

}  // namespace varnel::study::cards::math::mathml
