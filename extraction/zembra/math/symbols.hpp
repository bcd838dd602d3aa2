#pragma once

// The character layer shared by the math converters (OMML, presentation and content MathML).
// Literal characters of an equation become LaTeX here: single symbols through one fixed table of
// 110 entries, the LaTeX special characters escaped, and the eleven combining accent marks turned
// into accent commands around the character they modify. Nothing here groups text ("\text",
// "\mathrm"); the converters decide that.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zembra::extraction::math_symbols {

struct SymbolEntry {
  char32_t code_point;
  std::string_view latex;
};

// The whole symbol table, ordered by code point. Command words end in one blank ("\alpha ") so a
// following letter cannot run into them; "o", "'" and "''" carry none.
std::span<const SymbolEntry> symbol_table();

// The fragment for `c`, or nothing when the table has none.
std::optional<std::string_view> unicode_to_latex(char32_t c);

// The accent command for one of the eleven combining marks (U+0302 gives "\hat"), no trailing
// blank; nothing for any other character.
std::optional<std::string_view> accent_command(char32_t c);

// Appends the LaTeX of one character: its table fragment, else the escaped form of a LaTeX
// special character ("\#", "\backslash "), else the character itself.
void push_mapped_char(char32_t c, std::string& out);

// Appends the LaTeX of a run of text. A character followed by an accent mark is written as the
// accent command around it ("x" U+0302 gives "\hat{x}"); a mark with nothing before it in the
// run applies to the atom the output already ends with, and is dropped when there is none.
// Bytes that are not UTF-8 are copied unchanged.
void render_run_text(std::string_view text, std::string& out);

// Reads the character at `pos` and advances past it. A byte that does not begin a well-formed
// UTF-8 sequence gives nothing and is skipped alone.
std::optional<char32_t> next_char(std::string_view text, std::size_t& pos);

// The first character of `text`, or nothing for an empty text or a stray byte.
std::optional<char32_t> first_char(std::string_view text);
// The one character `text` consists of, or nothing when it holds more or fewer.
std::optional<char32_t> only_char(std::string_view text);

}  // namespace zembra::extraction::math_symbols
