#pragma once

// What every renderer of the internal document shares: footnote numbering, annotated text runs,
// inline white space, minimal HTML escaping, attribute lookups, container closing, block-quote
// prefixes, pipe tables and plain tables, the final tidy-up, metadata-block entries and the
// arXiv watermark pattern. None of these fails; malformed input (spans outside the text, spans
// inside a multi-byte character, rows of unequal length) is absorbed.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zembra/types/internal_document.hpp"
#include "zembra/utils/cow_text.hpp"

namespace re2 {
class RE2;
}

namespace zembra::rendering::common {

using types::ElementTag;
using types::InternalDocument;
using types::InternalElement;

struct FootnoteEntry {
  std::string definition_text;  // empty when no definition carries the label
  std::uint32_t number = 0;     // from 1
};

// The footnotes of one document, numbered in order of first reference, then the definitions no
// reference names.
struct FootnoteCollector {
  std::vector<FootnoteEntry> footnotes;
  std::unordered_map<std::uint32_t, std::uint32_t> ref_numbers;  // footnote_ref element index -> number

  explicit FootnoteCollector(const InternalDocument& document);
};

inline std::string_view view_of(std::string_view text) { return text; }
inline std::string_view view_of(const std::string& text) { return text; }
inline std::string_view view_of(const utils::CowText& text) { return text.view(); }

// The offset at or after `offset` that starts a character (the text length when none does).
std::size_t next_char_boundary(std::string_view text, std::size_t offset);
// The offset at or before `offset` that starts a character (0 when none does).
std::size_t previous_char_boundary(std::string_view text, std::size_t offset);

// A text with its inline spans: text outside spans goes through `plain`, each span through
// `format(annotation, raw span, plain(span))`. Spans are taken by (start, end); a span that starts
// inside one already written is dropped, so spans never nest. Offsets are clamped to the text and
// snapped to character boundaries.
template <class Annotation, class Format, class Plain>
std::string render_annotated_text_with_plain(std::string_view text, const std::vector<Annotation>& annotations,
                                             Format&& format, Plain&& plain) {
  std::string out;
  if (annotations.empty()) {
    out.append(view_of(plain(text)));
    return out;
  }
  std::vector<std::size_t> order(annotations.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Annotation& x = annotations[a];
    const Annotation& y = annotations[b];
    return std::pair(x.start, x.end) < std::pair(y.start, y.end);
  });
  out.reserve(text.size() + 64);
  std::size_t cursor = 0;
  for (std::size_t index : order) {
    const Annotation& annotation = annotations[index];
    const std::size_t start = next_char_boundary(text, std::min<std::size_t>(annotation.start, text.size()));
    std::size_t end = std::min<std::size_t>(annotation.end, text.size());
    if (end < text.size()) end = previous_char_boundary(text, end);
    if (start < cursor || start >= end) continue;
    if (start > cursor) out.append(view_of(plain(text.substr(cursor, start - cursor))));
    const std::string_view raw = text.substr(start, end - start);
    out.append(view_of(format(annotation, raw, view_of(plain(raw)))));
    cursor = end;
  }
  if (cursor < text.size()) out.append(view_of(plain(text.substr(cursor))));
  return out;
}

// Runs of spaces and line feeds become one space; other controls but tab are dropped. Text with
// nothing to change comes back as itself.
utils::CowText normalize_inline_text(std::string_view text);
// "&", "<" and ">" as entities; text without them comes back as itself.
utils::CowText escape_html_text(std::string_view text);

std::optional<std::string_view> get_language(const InternalElement& element);
std::string_view get_admonition_kind(const InternalElement& element);  // "note" when unset
std::optional<std::string_view> get_admonition_title(const InternalElement& element);

enum class NestingKind : std::uint8_t { List, Quote, Group };
struct NestingEntry {
  std::uint16_t depth = 0;
  NestingKind kind = NestingKind::List;
  bool ordered = false;  // for lists
};
// For an end marker, removes the innermost open container of its kind (if any) and returns true;
// false for every other kind.
bool handle_container_end(ElementTag tag, std::vector<NestingEntry>& stack);

// Appends `text` with every line prefixed by "> " repeated `depth` times (unchanged at depth 0).
void push_with_bq(std::string& out, std::string_view text, std::size_t depth);

// A pipe table: the first row as header, a " --- " separator per column, short rows padded.
void render_table_markdown_into(std::string& out, const std::vector<std::vector<std::string>>& rows);
void push_table_row(std::string& out, const std::vector<std::string>& cells, std::size_t columns);
// One line per row (each ended by a line feed), its cells joined by `separator`.
std::string join_table_rows(const std::vector<std::vector<std::string>>& rows, char separator);
// One line per row, cells joined by one space.
std::string render_table_plain(const std::vector<std::vector<std::string>>& rows);

// Trailing white space removed; one line feed after whatever remains.
std::string finalize_output(std::string text);

// "key: value" lines of a metadata block, both sides trimmed; lines without ":" or with an empty
// key are passed over.
std::vector<std::pair<std::string_view, std::string_view>> parse_metadata_entries(std::string_view text);

// The arXiv watermark line ("... arXiv:2401.01234v2 [cs.CL] 3 Jan 2024"), compiled once.
const re2::RE2& arxiv_watermark_regex();

// Splits at line feeds; a carriage return before a line feed goes with it, and a final line feed
// starts no empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

// Trailing Unicode white space removed in place.
void trim_end_in_place(std::string& text);

}  // namespace zembra::rendering::common
