#pragma once

// Formula sources. The system never runs TeX: a formula is kept as LaTeX source text and
// typeset by the interface or the guide exporter. validate_latex is the one acceptance rule for
// a formula's source; split_delimited_latex cuts a text with \( \), \[ \], [$] [/$] and [$$]
// [/$$] delimiters into text and formula fragments. Failures are message sentences without a
// code: the caller that answers the interface attaches its own.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/expected.hpp"

namespace varnel::study::cards::math {

inline constexpr std::size_t kMaxFormulaBytes = 16384;
inline constexpr std::size_t kMaxFragments = 4096;

inline constexpr std::string_view kFormulaLengthMessage = "A formula must contain between 1 and 16,384 UTF-8 bytes.";
inline constexpr std::string_view kFormulaControlMessage = "A formula contains invalid control characters.";
inline constexpr std::string_view kTooManyFragmentsMessage = "Mathematical text contains too many fragments.";

Expected<void, std::string> validate_latex(std::string_view source);

// One piece of a split text. The views point into the text given to split_delimited_latex,
// which must outlive the result.
struct MathFragment {
  enum class Kind { kText, kFormula };
  Kind kind = Kind::kText;
  std::string_view text;  // the text run, or the formula source between its delimiters
  bool display = false;   // formulas only: display rather than inline math

  bool operator==(const MathFragment&) const = default;
};

struct SplitMathText {
  std::vector<MathFragment> fragments;
  bool has_unclosed_delimiter = false;
  bool has_legacy_latex_block = false;
};

Expected<SplitMathText, std::string> split_delimited_latex(std::string_view text);

}  // namespace varnel::study::cards::math
