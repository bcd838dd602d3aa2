// The character layer of the math converters: the symbol table as a whole, escaping, and the
// accent marks.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "zembra/math/symbols.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::extraction::math_symbols {
namespace {

// The table written out again by character, independently of the library's own list.
const std::map<std::string, std::string>& expected_table() {
  static const std::map<std::string, std::string> table = {
      {"¬", "\\neg "}, {"±", "\\pm "}, {"×", "\\times "}, {"÷", "\\div "},
      {"Γ", "\\Gamma "}, {"Δ", "\\Delta "}, {"Θ", "\\Theta "}, {"Λ", "\\Lambda "}, {"Ξ", "\\Xi "}, {"Π", "\\Pi "},
      {"Σ", "\\Sigma "}, {"Υ", "\\Upsilon "}, {"Φ", "\\Phi "}, {"Ψ", "\\Psi "}, {"Ω", "\\Omega "},
      {"α", "\\alpha "}, {"β", "\\beta "}, {"γ", "\\gamma "}, {"δ", "\\delta "}, {"ε", "\\epsilon "},
      {"ζ", "\\zeta "}, {"η", "\\eta "}, {"θ", "\\theta "}, {"ι", "\\iota "}, {"κ", "\\kappa "},
      {"λ", "\\lambda "}, {"μ", "\\mu "}, {"ν", "\\nu "}, {"ξ", "\\xi "}, {"ο", "o"},
      {"π", "\\pi "}, {"ρ", "\\rho "}, {"ς", "\\varsigma "}, {"σ", "\\sigma "}, {"τ", "\\tau "},
      {"υ", "\\upsilon "}, {"φ", "\\phi "}, {"χ", "\\chi "}, {"ψ", "\\psi "}, {"ω", "\\omega "},
      {"ϒ", "\\Upsilon "},
      {"‖", "\\Vert "}, {"…", "\\ldots "}, {"′", "'"}, {"″", "''"}, {"⁎", "\\ast "},
      {"ℏ", "\\hbar "}, {"ℑ", "\\Im "}, {"ℓ", "\\ell "}, {"℘", "\\wp "}, {"ℜ", "\\Re "}, {"ℵ", "\\aleph "},
      {"←", "\\leftarrow "}, {"↑", "\\uparrow "}, {"→", "\\rightarrow "}, {"↓", "\\downarrow "},
      {"↔", "\\leftrightarrow "}, {"↦", "\\mapsto "}, {"⇐", "\\Leftarrow "}, {"⇒", "\\Rightarrow "},
      {"⇔", "\\Leftrightarrow "},
      {"∀", "\\forall "}, {"∂", "\\partial "}, {"∃", "\\exists "}, {"∅", "\\emptyset "}, {"∇", "\\nabla "},
      {"∈", "\\in "}, {"∉", "\\notin "}, {"∋", "\\ni "}, {"∏", "\\prod "}, {"∐", "\\coprod "},
      {"∑", "\\sum "}, {"∓", "\\mp "}, {"∗", "\\ast "}, {"∘", "\\circ "}, {"∙", "\\bullet "},
      {"∞", "\\infty "}, {"∣", "\\mid "}, {"∥", "\\Vert "}, {"∧", "\\wedge "}, {"∨", "\\vee "},
      {"∩", "\\cap "}, {"∪", "\\cup "}, {"∫", "\\int "}, {"∬", "\\iint "}, {"∭", "\\iiint "},
      {"∮", "\\oint "}, {"≈", "\\approx "}, {"≠", "\\neq "}, {"≡", "\\equiv "}, {"≤", "\\leq "},
      {"≥", "\\geq "}, {"≺", "\\prec "}, {"≻", "\\succ "}, {"⊂", "\\subset "}, {"⊃", "\\supset "},
      {"⊆", "\\subseteq "}, {"⊇", "\\supseteq "}, {"⋀", "\\bigwedge "}, {"⋁", "\\bigvee "},
      {"⋂", "\\bigcap "}, {"⋃", "\\bigcup "}, {"⋅", "\\cdot "}, {"⋮", "\\vdots "}, {"⋯", "\\cdots "},
      {"⋱", "\\ddots "},
      {"\u2329", "\\langle "}, {"\u27E8", "\\langle "}, {"\u232A", "\\rangle "}, {"\u27E9", "\\rangle "},
  };
  return table;
}

TEST(MathSymbols, TheTableHasExactlyItsEntriesAndNothingElse) {
  ASSERT_EQ(expected_table().size(), 110u);
  ASSERT_EQ(symbol_table().size(), 110u);
  std::size_t found = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string key;
    utils::append_utf8(key, c);
    const auto fragment = unicode_to_latex(c);
    const auto it = expected_table().find(key);
    if (it == expected_table().end()) {
      ASSERT_FALSE(fragment.has_value()) << "U+" << std::hex << static_cast<std::uint32_t>(c);
      continue;
    }
    ASSERT_TRUE(fragment.has_value()) << key;
    EXPECT_EQ(*fragment, it->second) << key;
    ++found;
  }
  EXPECT_EQ(found, 110u);
}

struct RunCase {
  std::string before;  // already in the output
  std::string text;
  std::string expected;
};

TEST(MathSymbols, RunTextEscapesMapsAndPlacesAccents) {
  const RunCase cases[] = {
      {"", "α", "\\alpha "},
      {"", "ο", "o"},
      {"", "Α", "Α"},  // Greek capital alpha looks Latin: no entry
      {"", "a_b", "a\\_b"},
      {"", "50%", "50\\%"},
      {"", "#$&{}", "\\#\\$\\&\\{\\}"},
      {"", "\\", "\\backslash "},
      {"", "x^2~", "x^2~"},
      {"", "⟨x⟩", "\\langle x\\rangle "},
      {"", "x\u0302", "\\hat{x}"},
      {"", "ab\u0305", "a\\bar{b}"},
      {"", "x\u0302\u0303", "\\hat{x}"},  // a second mark finds the closing brace and is dropped
      {"", "α\u20D7", "\\vec{\\alpha }"},
      {"", "\u0302", ""},
      {"x ", "\u0302", "\\hat{x} "},
      {"\\{", "\u0302", "\\{"},
      {"\\alpha ", "\u0303", "\\tilde{\\alpha} "},
      {"y", "\u0307", "\\dot{y}"},
      {"", "𝔽", "𝔽"},  // mathematical double-struck letters pass through
      {"", "x\u0309", "x\u0309"},  // not one of the eleven marks
      {"", "a\xFF" "b", "a\xFF" "b"},  // a stray byte is copied as it is
  };
  for (const auto& c : cases) {
    std::string out = c.before;
    render_run_text(c.text, out);
    EXPECT_EQ(out, c.expected) << c.before << " + " << c.text;
  }
}

}  // namespace
}  // namespace zembra::extraction::math_symbols
