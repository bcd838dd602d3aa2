#include "zembra/math/symbols.hpp"

#include <algorithm>
#include <array>

#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::extraction::math_symbols {
namespace {

constexpr std::array<SymbolEntry, 110> kSymbols = {{
    // Latin-1 signs
    {0x00AC, "\\neg "}, {0x00B1, "\\pm "}, {0x00D7, "\\times "}, {0x00F7, "\\div "},
    // Greek capitals that differ from Latin ones
    {0x0393, "\\Gamma "}, {0x0394, "\\Delta "}, {0x0398, "\\Theta "}, {0x039B, "\\Lambda "}, {0x039E, "\\Xi "},
    {0x03A0, "\\Pi "}, {0x03A3, "\\Sigma "}, {0x03A5, "\\Upsilon "}, {0x03A6, "\\Phi "}, {0x03A8, "\\Psi "},
    {0x03A9, "\\Omega "},
    // Greek small letters
    {0x03B1, "\\alpha "}, {0x03B2, "\\beta "}, {0x03B3, "\\gamma "}, {0x03B4, "\\delta "}, {0x03B5, "\\epsilon "},
    {0x03B6, "\\zeta "}, {0x03B7, "\\eta "}, {0x03B8, "\\theta "}, {0x03B9, "\\iota "}, {0x03BA, "\\kappa "},
    {0x03BB, "\\lambda "}, {0x03BC, "\\mu "}, {0x03BD, "\\nu "}, {0x03BE, "\\xi "}, {0x03BF, "o"},
    {0x03C0, "\\pi "}, {0x03C1, "\\rho "}, {0x03C2, "\\varsigma "}, {0x03C3, "\\sigma "}, {0x03C4, "\\tau "},
    {0x03C5, "\\upsilon "}, {0x03C6, "\\phi "}, {0x03C7, "\\chi "}, {0x03C8, "\\psi "}, {0x03C9, "\\omega "},
    {0x03D2, "\\Upsilon "},
    // General punctuation
    {0x2016, "\\Vert "}, {0x2026, "\\ldots "}, {0x2032, "'"}, {0x2033, "''"}, {0x204E, "\\ast "},
    // Letterlike symbols
    {0x210F, "\\hbar "}, {0x2111, "\\Im "}, {0x2113, "\\ell "}, {0x2118, "\\wp "}, {0x211C, "\\Re "},
    {0x2135, "\\aleph "},
    // Arrows
    {0x2190, "\\leftarrow "}, {0x2191, "\\uparrow "}, {0x2192, "\\rightarrow "}, {0x2193, "\\downarrow "},
    {0x2194, "\\leftrightarrow "}, {0x21A6, "\\mapsto "}, {0x21D0, "\\Leftarrow "}, {0x21D2, "\\Rightarrow "},
    {0x21D4, "\\Leftrightarrow "},
    // Mathematical operators
    {0x2200, "\\forall "}, {0x2202, "\\partial "}, {0x2203, "\\exists "}, {0x2205, "\\emptyset "},
    {0x2207, "\\nabla "}, {0x2208, "\\in "}, {0x2209, "\\notin "}, {0x220B, "\\ni "}, {0x220F, "\\prod "},
    {0x2210, "\\coprod "}, {0x2211, "\\sum "}, {0x2213, "\\mp "}, {0x2217, "\\ast "}, {0x2218, "\\circ "},
    {0x2219, "\\bullet "}, {0x221E, "\\infty "}, {0x2223, "\\mid "}, {0x2225, "\\Vert "}, {0x2227, "\\wedge "},
    {0x2228, "\\vee "}, {0x2229, "\\cap "}, {0x222A, "\\cup "}, {0x222B, "\\int "}, {0x222C, "\\iint "},
    {0x222D, "\\iiint "}, {0x222E, "\\oint "}, {0x2248, "\\approx "}, {0x2260, "\\neq "}, {0x2261, "\\equiv "},
    {0x2264, "\\leq "}, {0x2265, "\\geq "}, {0x227A, "\\prec "}, {0x227B, "\\succ "}, {0x2282, "\\subset "},
    {0x2283, "\\supset "}, {0x2286, "\\subseteq "}, {0x2287, "\\supseteq "}, {0x22C0, "\\bigwedge "},
    {0x22C1, "\\bigvee "}, {0x22C2, "\\bigcap "}, {0x22C3, "\\bigcup "}, {0x22C5, "\\cdot "}, {0x22EE, "\\vdots "},
    {0x22EF, "\\cdots "}, {0x22F1, "\\ddots "},
    // Angle brackets
    {0x2329, "\\langle "}, {0x232A, "\\rangle "}, {0x27E8, "\\langle "}, {0x27E9, "\\rangle "},
}};

constexpr bool ordered() {
  for (std::size_t i = 1; i < kSymbols.size(); ++i)
    if (kSymbols[i - 1].code_point >= kSymbols[i].code_point) return false;
  return true;
}
static_assert(ordered(), "the symbol table is looked up by binary search");

constexpr std::array<SymbolEntry, 11> kAccents = {{
    {0x0302, "\\hat"}, {0x0303, "\\tilde"}, {0x0304, "\\bar"}, {0x0305, "\\bar"}, {0x0306, "\\breve"},
    {0x0307, "\\dot"}, {0x0308, "\\ddot"}, {0x030A, "\\mathring"}, {0x030C, "\\check"}, {0x0332, "\\underline"},
    {0x20D7, "\\vec"},
}};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The offset where the last character of `text` begins.
std::size_t last_char_start(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  if (utils::utf8_sequence_length(text.substr(start)) != text.size() - start) return text.size() - 1;
  return start;
}

// A mark that stands alone applies to the atom at the end of what is written already.
void apply_mark_to_output(std::string_view command, std::string& out) {
  const std::size_t kept = utils::trim_trailing_unicode_white_space(out).size();
  if (kept == 0) return;  // nothing to put the mark on; the white space stays
  std::string space = out.substr(kept);
  std::string_view body(out.data(), kept);
  std::size_t atom_start = std::string_view::npos;
  const std::size_t slash = body.rfind('\\');
  if (slash != std::string_view::npos && slash + 1 < body.size() &&
      std::all_of(body.begin() + static_cast<std::ptrdiff_t>(slash) + 1, body.end(), is_ascii_letter)) {
    atom_start = slash;
  } else {
    atom_start = last_char_start(body);
    if (body.size() - atom_start == 1) {
      const char c = body[atom_start];
      if (c == '\\' || c == '^' || c == '_' || c == '{' || c == '}' || c == '&') return;
    }
  }
  std::string atom = out.substr(atom_start, kept - atom_start);
  out.resize(atom_start);
  out += command;
  out += '{';
  out += atom;
  out += '}';
  out += space;
}

}  // namespace

std::span<const SymbolEntry> symbol_table() { return kSymbols; }

std::optional<std::string_view> unicode_to_latex(char32_t c) {
  const auto it = std::lower_bound(kSymbols.begin(), kSymbols.end(), c,
                                   [](const SymbolEntry& entry, char32_t value) { return entry.code_point < value; });
  if (it == kSymbols.end() || it->code_point != c) return std::nullopt;
  return it->latex;
}

std::optional<std::string_view> accent_command(char32_t c) {
  for (const auto& entry : kAccents)
    if (entry.code_point == c) return entry.latex;
  return std::nullopt;
}

void push_mapped_char(char32_t c, std::string& out) {
  if (const auto fragment = unicode_to_latex(c)) {
    out += *fragment;
    return;
  }
  switch (c) {
    case '#': case '$': case '%': case '&': case '_': case '{': case '}':
      out += '\\';
      out += static_cast<char>(c);
      return;
    case '\\': out += "\\backslash "; return;
    default: utils::append_utf8(out, c);
  }
}

std::optional<char32_t> next_char(std::string_view text, std::size_t& pos) {
  const std::size_t length = utils::utf8_sequence_length(text.substr(pos));
  if (length == 0) {
    ++pos;
    return std::nullopt;
  }
  const char32_t c = utils::decode_utf8_sequence(text.substr(pos), length);
  pos += length;
  return c;
}

std::optional<char32_t> first_char(std::string_view text) {
  std::size_t pos = 0;
  if (text.empty()) return std::nullopt;
  return next_char(text, pos);
}

std::optional<char32_t> only_char(std::string_view text) {
  std::size_t pos = 0;
  if (text.empty()) return std::nullopt;
  const auto c = next_char(text, pos);
  if (pos != text.size()) return std::nullopt;
  return c;
}

void render_run_text(std::string_view text, std::string& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const auto c = next_char(text, pos);
    if (!c) {
      out += text[at];
      continue;
    }
    std::size_t after = pos;
    const auto following = after < text.size() ? next_char(text, after) : std::nullopt;
    if (following) {
      if (const auto command = accent_command(*following)) {
        out += *command;
        out += '{';
        push_mapped_char(*c, out);
        out += '}';
        pos = after;
        continue;
      }
    }
    if (const auto command = accent_command(*c)) {
      apply_mark_to_output(*command, out);
      continue;
    }
    push_mapped_char(*c, out);
  }
}

}  // namespace zembra::extraction::math_symbols
