#include "zembra/rendering/common.hpp"

#include <re2/re2.h>

#include <mutex>

#include "zembra/utils/regex.hpp"
#include "zembra/utils/text.hpp"

namespace zembra::rendering::common {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::optional<std::string_view> attribute(const InternalElement& element, std::string_view key) {
  if (!element.attributes || element.attributes->empty()) return std::nullopt;
  if (const std::string* value = element.attributes->find(std::string(key))) return std::string_view(*value);
  return std::nullopt;
}

}  // namespace

FootnoteCollector::FootnoteCollector(const InternalDocument& document) {
  const auto& elements = document.elements;
  std::unordered_map<std::string_view, std::string_view> definitions;
  for (const InternalElement& element : elements) {
    if (element.kind.tag == ElementTag::FootnoteDefinition && element.anchor) definitions[*element.anchor] = element.text;
  }
  std::unordered_map<std::uint32_t, std::string_view> labels;
  for (const types::Relationship& relationship : document.relationships) {
    if (relationship.kind != types::RelationshipKind::FootnoteReference) continue;
    std::string_view label;
    if (const std::string* key = std::get_if<std::string>(&relationship.target)) {
      label = *key;
    } else {
      const std::uint32_t index = std::get<std::uint32_t>(relationship.target);
      if (index >= elements.size() || !elements[index].anchor) continue;
      label = *elements[index].anchor;
    }
    labels[relationship.source] = label;
  }
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  for (std::uint32_t i = 0; i < elements.size(); ++i) {
    const InternalElement& element = elements[i];
    if (element.kind.tag != ElementTag::FootnoteRef) continue;
    std::optional<std::string_view> label;
    if (auto found = labels.find(i); found != labels.end()) {
      label = found->second;
    } else if (element.anchor) {
      label = *element.anchor;
    } else if (!element.text.empty()) {
      label = element.text;
    }
    if (!label) continue;
    auto [slot, inserted] = numbers.try_emplace(*label, static_cast<std::uint32_t>(footnotes.size() + 1));
    if (inserted) {
      auto definition = definitions.find(*label);
      footnotes.push_back(
          {definition == definitions.end() ? std::string() : std::string(definition->second), slot->second});
    }
    ref_numbers[i] = slot->second;
  }
  for (const InternalElement& element : elements) {
    if (element.kind.tag != ElementTag::FootnoteDefinition || !element.anchor) continue;
    auto [slot, inserted] = numbers.try_emplace(*element.anchor, static_cast<std::uint32_t>(footnotes.size() + 1));
    if (inserted) footnotes.push_back({element.text, slot->second});
  }
}

std::size_t next_char_boundary(std::string_view text, std::size_t offset) {
  while (offset < text.size() && is_continuation(text[offset])) ++offset;
  return offset;
}

std::size_t previous_char_boundary(std::string_view text, std::size_t offset) {
  while (offset > 0 && offset < text.size() && is_continuation(text[offset])) --offset;
  return offset;
}

utils::CowText normalize_inline_text(std::string_view text) {
  bool needed = false;
  for (std::size_t i = 0; i < text.size() && !needed; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    needed = (c < 0x20 && c != '\t') || (c == ' ' && i + 1 < text.size() && text[i + 1] == ' ');
  }
  if (!needed) return utils::CowText::borrowed(text);
  std::string out;
  out.reserve(text.size());
  bool collapsed = false;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\n') {
      if (!collapsed) out.push_back(' ');
      collapsed = true;
    } else if (c == '\t' || c >= 0x20) {
      out.push_back(ch);
      collapsed = false;
    }
  }
  return utils::CowText::owned(std::move(out));
}

utils::CowText escape_html_text(std::string_view text) {
  if (text.find_first_of("&<>") == std::string_view::npos) return utils::CowText::borrowed(text);
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return utils::CowText::owned(std::move(out));
}

std::optional<std::string_view> get_language(const InternalElement& element) { return attribute(element, "language"); }

std::string_view get_admonition_kind(const InternalElement& element) {
  return attribute(element, "kind").value_or("note");
}

std::optional<std::string_view> get_admonition_title(const InternalElement& element) {
  return attribute(element, "title");
}

bool handle_container_end(ElementTag tag, std::vector<NestingEntry>& stack) {
  NestingKind kind;
  switch (tag) {
    case ElementTag::ListEnd: kind = NestingKind::List; break;
    case ElementTag::QuoteEnd: kind = NestingKind::Quote; break;
    case ElementTag::GroupEnd: kind = NestingKind::Group; break;
    default: return false;
  }
  for (std::size_t i = stack.size(); i-- > 0;) {
    if (stack[i].kind == kind) {
      stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  return true;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t line_end = end;
    if (line_end > start && text[line_end - 1] == '\r') --line_end;
    lines.push_back(text.substr(start, line_end - start));
    start = end + 1;
  }
  return lines;
}

void push_with_bq(std::string& out, std::string_view text, std::size_t depth) {
  if (depth == 0) {
    out.append(text);
    return;
  }
  std::string prefix;
  for (std::size_t i = 0; i < depth; ++i) prefix += "> ";
  for (std::string_view line : split_lines(text)) {
    out += prefix;
    out.append(line);
    out.push_back('\n');
  }
}

void push_table_row(std::string& out, const std::vector<std::string>& cells, std::size_t columns) {
  out.push_back('|');
  for (std::size_t column = 0; column < columns; ++column) {
    out.push_back(' ');
    if (column < cells.size()) {
      const std::string& cell = cells[column];
      for (std::size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c == '|') {
          out += "\\|";
        } else if (c == '\r') {
          out += "<br>";
          if (i + 1 < cell.size() && cell[i + 1] == '\n') ++i;
        } else if (c == '\n') {
          out += "<br>";
        } else {
          out.push_back(c);
        }
      }
    }
    out += " |";
  }
  out.push_back('\n');
}

void render_table_markdown_into(std::string& out, const std::vector<std::vector<std::string>>& rows) {
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  if (columns == 0) return;
  push_table_row(out, rows.front(), columns);
  out.push_back('|');
  for (std::size_t i = 0; i < columns; ++i) out += " --- |";
  out.push_back('\n');
  for (std::size_t r = 1; r < rows.size(); ++r) push_table_row(out, rows[r], columns);
}

std::string join_table_rows(const std::vector<std::vector<std::string>>& rows, char separator) {
  std::size_t size = 0;
  for (const auto& row : rows) {
    for (const std::string& cell : row) size += cell.size() + 1;
    size += row.empty() ? 1 : 0;
  }
  std::string out;
  out.reserve(size);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out.push_back(separator);
      out += row[i];
    }
    out.push_back('\n');
  }
  return out;
}

std::string render_table_plain(const std::vector<std::vector<std::string>>& rows) { return join_table_rows(rows, ' '); }

void trim_end_in_place(std::string& text) { text.resize(utils::trim_trailing_unicode_white_space(text).size()); }

std::string finalize_output(std::string text) {
  trim_end_in_place(text);
  if (!text.empty()) text.push_back('\n');
  return text;
}

std::vector<std::pair<std::string_view, std::string_view>> parse_metadata_entries(std::string_view text) {
  std::vector<std::pair<std::string_view, std::string_view>> entries;
  for (std::string_view line : split_lines(text)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = utils::trim_unicode_white_space(line.substr(0, colon));
    if (key.empty()) continue;
    entries.emplace_back(key, utils::trim_unicode_white_space(line.substr(colon + 1)));
  }
  return entries;
}

const re2::RE2& arxiv_watermark_regex() {
  static const utils::Regex compiled = [] {
    auto regex = utils::compile_unicode_regex(
        R"((?:\s+\S+(?:\s+\S+){0,8})?\s*arXiv:\d{4}\.\d{4,5}(?:v\d+)?(?:\s*\[[\w.-]+\])?\s*(?:\d{1,2}\s+\w+\s+\d{4})?)");
    return std::move(regex).value();
  }();
  return compiled.re2();
}

}  // namespace zembra::rendering::common
