#include "zembra/extraction/elements.hpp"

#include <unicode/uchar.h>

#include <array>
#include <charconv>
#include <map>

#include "zembra/rendering/common.hpp"
#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::extraction::elements {

namespace {

using types::ElementTag;
using Title = std::optional<std::string>;

constexpr std::array<std::string_view, 12> kDisplayNames = {
    "Title", "NarrativeText", "Heading", "ListItem", "Table", "Image",
    "PageBreak", "CodeBlock", "Formula", "BlockQuote", "Footer", "Header",
};

std::uint64_t string_hash(std::string_view text) {
  std::uint64_t h = 0;
  for (char c : text) h = h * 31 + static_cast<unsigned char>(c);
  return h;
}

Element standard_element(const std::vector<Element>& out, ElementType type, std::string text,
                         std::optional<std::uint32_t> page, const Title& title) {
  Element element;
  element.element_id = generate_element_id(text, type, page);
  element.element_type = type;
  element.text = std::move(text);
  element.metadata.page_number = page;
  element.metadata.filename = title;
  element.metadata.element_index = out.size();
  return element;
}

void push_standard(std::vector<Element>& out, ElementType type, std::string text, std::uint32_t page,
                   const Title& title, std::map<std::string, std::string> additional = {}) {
  Element element = standard_element(out, type, std::move(text), page, title);
  element.metadata.additional = std::move(additional);
  out.push_back(std::move(element));
}

bool is_uppercase_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const char32_t cp = utils::next_code_point(text, pos);
  return u_isupper(static_cast<UChar32>(cp));
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The first "." at byte 1 or 2 with only ASCII digits before it; npos otherwise.
std::size_t numbered_dot(std::string_view t) {
  const std::size_t dot = t.find('.');
  if (dot != 1 && dot != 2) return std::string_view::npos;
  for (std::size_t i = 0; i < dot; ++i)
    if (!is_ascii_digit(t[i])) return std::string_view::npos;
  return dot;
}

bool starts_with_bullet(std::string_view t) { return t.starts_with('*') || t.starts_with('-') || t.starts_with("\u2022"); }

std::size_t bullet_length(std::string_view t) { return t.starts_with("\u2022") ? 3 : 1; }

bool is_list_like(std::string_view line) {
  const std::string_view t = utils::trim_leading_unicode_white_space(line);
  if (starts_with_bullet(t)) {
    const std::size_t n = bullet_length(t);
    return t.size() > n && t[n] == ' ';
  }
  std::size_t digits = 0;
  while (digits < t.size() && digits < 3 && is_ascii_digit(t[digits])) ++digits;
  return (digits == 1 || digits == 2) && t.size() > digits + 1 && t[digits] == '.' && t[digits + 1] == ' ';
}

std::string image_text(const types::ExtractedImage& image) {
  return "Image: " + image.format + " (" + std::to_string(image.width.value_or(0)) + "x" +
         std::to_string(image.height.value_or(0)) + ")";
}

std::string float_text(float value) {
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string("0");
}

// Positions moved forward out of a multi-byte character.
std::size_t to_boundary(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return std::min(pos, text.size());
}

// Pieces of `text` between pairs of line feeds, trimmed, empty ones skipped.
template <class Visit>
void for_each_paragraph(std::string_view text, Visit&& visit) {
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t split = text.find("\n\n", from);
    const std::string_view piece = text.substr(from, split == std::string_view::npos ? text.npos : split - from);
    const std::string_view trimmed = utils::trim_unicode_white_space(piece);
    if (!trimmed.empty()) visit(trimmed);
    if (split == std::string_view::npos) break;
    from = split + 2;
  }
}

}  // namespace

std::string_view list_type_name(ListType type) {
  static constexpr std::array<std::string_view, 4> kNames = {"Bullet", "Numbered", "Lettered", "Indented"};
  return kNames[static_cast<std::size_t>(type)];
}

std::string generate_element_id(std::string_view text, ElementType type, std::optional<std::uint32_t> page) {
  const std::string page_text = page ? std::to_string(*page) : std::string("1");
  const std::uint64_t value =
      (string_hash(text) + string_hash(kDisplayNames[static_cast<std::size_t>(type)]) * 65599) * 65599 +
      string_hash(page_text);
  std::array<char, 16> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
  (void)error;
  return "elem-" + std::string(buffer.data(), end);
}

utils::CowText normalize_line_endings(std::string_view text) {
  if (text.find('\r') == std::string_view::npos) return utils::CowText::borrowed(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return utils::CowText::owned(std::move(out));
}

void add_paragraphs(std::vector<Element>& out, std::string_view text, std::uint32_t page, const Title& title) {
  if (text.empty()) return;
  const utils::CowText normalized = normalize_line_endings(text);
  for_each_paragraph(normalized.view(), [&](std::string_view piece) {
    push_standard(out, ElementType::NarrativeText, std::string(piece), page, title);
  });
}

std::vector<ListItemMetadata> detect_list_items(std::string_view text) {
  struct Line {
    std::size_t start, end;
  };
  std::vector<Line> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t feed = text.find('\n', start);
    std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    const std::size_t next = feed == std::string_view::npos ? text.size() + 1 : feed + 1;
    if (end > start && text[end - 1] == '\r' && feed != std::string_view::npos) --end;
    lines.push_back({start, end});
    start = next;
  }
  // Whether the blank-line-delimited block around `pos` holds at least two list-like lines.
  const auto block_has_two_list_lines = [&](std::size_t pos) {
    const std::size_t before = pos == 0 ? std::string_view::npos : text.rfind("\n\n", pos - 1);
    const std::size_t block_start = before == std::string_view::npos ? 0 : before + 2;
    const std::size_t after = text.find("\n\n", pos);
    const std::size_t block_end = after == std::string_view::npos ? text.size() : after;
    int count = 0;
    std::string_view block = text.substr(block_start, block_end - block_start);
    for (std::size_t from = 0; from <= block.size() && count < 2;) {
      const std::size_t feed = block.find('\n', from);
      const std::string_view line = block.substr(from, feed == std::string_view::npos ? block.npos : feed - from);
      if (is_list_like(line)) ++count;
      if (feed == std::string_view::npos) break;
      from = feed + 1;
    }
    return count >= 2;
  };
  std::vector<ListItemMetadata> items;
  for (const Line& line : lines) {
    const std::string_view full = text.substr(line.start, line.end - line.start);
    const std::string_view t = utils::trim_leading_unicode_white_space(full);
    if (t.empty()) continue;
    const std::size_t w = full.size() - t.size();
    std::optional<ListType> type;
    if (starts_with_bullet(t) && (t.size() == bullet_length(t) || t[bullet_length(t)] == ' ')) {
      type = ListType::Bullet;
    }
    if (!type) {
      const std::size_t dot = numbered_dot(t);
      if (dot != std::string_view::npos && dot + 1 < t.size() && t[dot + 1] == ' ') {
        if (!is_uppercase_at(t, dot + 2) || block_has_two_list_lines(line.start)) type = ListType::Numbered;
      }
    }
    if (!type && t.size() > 2 && t[1] == '.' && t.find('.') == 1 &&
        ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z')) && t[2] == ' ') {
      type = ListType::Lettered;
    }
    if (!type && w >= 4) type = ListType::Indented;
    if (type) items.push_back({line.start, line.end, static_cast<std::uint32_t>(w / 2), *type});
  }
  return items;
}

void add_paragraphs_with_classification(std::vector<Element>& out, std::string_view text, std::uint32_t page,
                                        const Title& title) {
  if (text.empty()) return;
  const utils::CowText normalized = normalize_line_endings(text);
  std::string pending;
  const auto flush = [&] {
    if (pending.empty()) return;
    add_paragraphs(out, utils::trim_unicode_white_space(pending), page, title);
    pending.clear();
  };
  const auto append_pending = [&](std::string_view piece) {
    if (!pending.empty()) pending += "\n\n";
    pending.append(piece);
  };
  for_each_paragraph(normalized.view(), [&](std::string_view p) {
    if (p.find('\n') != std::string_view::npos) {
      append_pending(p);
      return;
    }
    std::size_t hashes = 0;
    while (hashes < p.size() && p[hashes] == '#') ++hashes;
    if (hashes >= 1 && hashes <= 6 && hashes < p.size() && (p[hashes] == ' ' || p[hashes] == '\t')) {
      flush();
      push_standard(out, hashes == 1 ? ElementType::Title : ElementType::Heading,
                    std::string(utils::trim_unicode_white_space(p.substr(hashes))), page, title,
                    {{"heading_level", std::to_string(hashes)}});
      return;
    }
    if (p.size() >= 9 && p.starts_with("[Image: ") && p.ends_with(']')) {
      flush();
      push_standard(out, ElementType::Image, std::string(p), page, title,
                    {{"image_description", std::string(p.substr(8, p.size() - 9))}});
      return;
    }
    const std::size_t dot = numbered_dot(p);
    if (dot != std::string_view::npos && dot + 1 < p.size() && p[dot + 1] == ' ' && is_uppercase_at(p, dot + 2)) {
      flush();
      push_standard(out, ElementType::Heading, std::string(p), page, title, {{"heading_level", "1"}});
      return;
    }
    append_pending(p);
  });
  flush();
}

void process_content(std::vector<Element>& out, std::string_view text, std::uint32_t page, const Title& title) {
  const std::vector<ListItemMetadata> items = detect_list_items(text);
  std::size_t previous_end = 0;
  for (const ListItemMetadata& item : items) {
    const std::size_t start = to_boundary(text, item.start);
    if (start > previous_end) {
      const std::string_view between =
          utils::trim_unicode_white_space(text.substr(previous_end, start - previous_end));
      if (!between.empty()) add_paragraphs_with_classification(out, between, page, title);
    }
    const std::size_t end = to_boundary(text, item.end);
    const std::string_view line = utils::trim_unicode_white_space(text.substr(start, end - start));
    if (!line.empty()) {
      push_standard(out, ElementType::ListItem, std::string(line), page, title,
                    {{"indent_level", std::to_string(item.indent_level)},
                     {"list_type", std::string(list_type_name(item.list_type))}});
    }
    previous_end = std::max(previous_end, end);
  }
  const std::string_view rest = utils::trim_unicode_white_space(text.substr(std::min(previous_end, text.size())));
  add_paragraphs_with_classification(out, rest, page, title);
}

bool process_hierarchy(std::vector<Element>& out, const types::PageHierarchy& hierarchy, std::uint32_t page,
                       const Title& title) {
  bool narrative = false;
  for (const types::HierarchicalBlock& block : hierarchy.blocks) {
    std::optional<types::BoundingBox> coordinates;
    if (block.bbox) {
      const auto& b = *block.bbox;
      coordinates = types::BoundingBox{b[0], b[1], b[2], b[3]};
    }
    const bool heading = block.level.size() == 2 && block.level[0] == 'h' && block.level[1] >= '1' &&
                         block.level[1] <= '6';
    if (heading) {
      Element element = standard_element(out, block.level == "h1" ? ElementType::Title : ElementType::Heading,
                                         block.text, page, title);
      element.metadata.coordinates = coordinates;
      element.metadata.additional = {{"level", block.level},
                                     {"font_size", float_text(block.font_size)},
                                     {"heading_level", std::string(1, block.level[1])}};
      out.push_back(std::move(element));
    } else if (!utils::trim_unicode_white_space(block.text).empty()) {
      Element element = standard_element(out, ElementType::NarrativeText, block.text, page, title);
      element.metadata.coordinates = coordinates;
      element.metadata.additional = {{"font_size", float_text(block.font_size)}};
      out.push_back(std::move(element));
      narrative = true;
    }
  }
  return narrative;
}

std::string format_table_as_text(const types::Table& table) {
  const std::string text = rendering::common::join_table_rows(table.cells, '\t');
  return std::string(utils::trim_unicode_white_space(text));
}

void process_tables(std::vector<Element>& out, const std::vector<std::shared_ptr<const types::Table>>& tables,
                    std::uint32_t page, const Title& title) {
  for (const auto& table : tables) push_standard(out, ElementType::Table, format_table_as_text(*table), page, title);
}

void process_images(std::vector<Element>& out, const std::vector<std::uint32_t>& image_indices,
                    const std::vector<types::ExtractedImage>& images, std::uint32_t page, const Title& title) {
  for (std::uint32_t index : image_indices) {
    if (index >= images.size()) continue;
    const types::ExtractedImage& image = images[index];
    std::map<std::string, std::string> additional{{"image_index", std::to_string(index)}, {"format", image.format}};
    if (image.width) additional["width"] = std::to_string(*image.width);
    if (image.height) additional["height"] = std::to_string(*image.height);
    push_standard(out, ElementType::Image, image_text(image), page, title, std::move(additional));
  }
}

void add_page_break(std::vector<Element>& out, std::uint32_t from_page, std::uint32_t to_page, const Title& title) {
  push_standard(out, ElementType::PageBreak,
                "--- PAGE BREAK (page " + std::to_string(from_page) + " \u2192 " + std::to_string(to_page) + ") ---",
                from_page, title);
}

std::vector<Element> convert_internal_elements_to_elements(const types::InternalDocument& document,
                                                           const Title& title) {
  std::vector<Element> out;
  out.reserve(document.elements.size());
  for (const types::InternalElement& internal : document.elements) {
    ElementType type = ElementType::NarrativeText;
    std::string text;
    bool text_set = false;
    switch (internal.kind.tag) {
      case ElementTag::ListStart: case ElementTag::ListEnd: case ElementTag::QuoteStart: case ElementTag::QuoteEnd:
      case ElementTag::GroupStart: case ElementTag::GroupEnd:
        continue;
      case ElementTag::Title: type = ElementType::Title; break;
      case ElementTag::Heading: type = internal.kind.payload == 1 ? ElementType::Title : ElementType::Heading; break;
      case ElementTag::ListItem: type = ElementType::ListItem; break;
      case ElementTag::Code: type = ElementType::CodeBlock; break;
      case ElementTag::Formula: type = ElementType::Formula; break;
      case ElementTag::PageBreak: type = ElementType::PageBreak; break;
      case ElementTag::Table:
        type = ElementType::Table;
        if (internal.kind.payload < document.tables.size()) {
          text = format_table_as_text(document.tables[internal.kind.payload]);
          text_set = true;
        }
        break;
      case ElementTag::Image:
        type = ElementType::Image;
        if (internal.kind.payload < document.images.size()) {
          text = image_text(document.images[internal.kind.payload]);
          text_set = true;
        }
        break;
      default: break;
    }
    if (!text_set) text = internal.text;
    if (type != ElementType::PageBreak && utils::trim_unicode_white_space(text).empty()) continue;
    Element element = standard_element(out, type, std::move(text), internal.page, title);
    element.metadata.coordinates = internal.bbox;
    if (auto attributes = internal.public_attributes()) {
      for (const auto& [key, value] : *attributes) element.metadata.additional.insert_or_assign(key, value);
    }
    out.push_back(std::move(element));
  }
  return out;
}

std::vector<Element> transform_extraction_result_to_elements(const types::ExtractedDocument& document) {
  const Title& title = document.metadata.title;
  if (document.internal_document) return convert_internal_elements_to_elements(*document.internal_document, title);
  static const std::vector<types::ExtractedImage> kNoImages;
  const std::vector<types::ExtractedImage>& images = document.images ? *document.images : kNoImages;
  std::vector<Element> out;
  if (document.pages) {
    const std::size_t count = document.pages->size();
    for (const types::PageContent& page : *document.pages) {
      const std::uint32_t p = page.page_number;
      const bool narrative = page.hierarchy && process_hierarchy(out, *page.hierarchy, p, title);
      process_tables(out, page.tables, p, title);
      process_images(out, page.image_indices, images, p, title);
      if (!narrative) process_content(out, page.content, p, title);
      if (p < count) add_page_break(out, p, p + 1, title);
    }
    return out;
  }
  process_content(out, document.content, 1, title);
  for (const types::Table& table : document.tables) {
    push_standard(out, ElementType::Table, format_table_as_text(table), 1, title);
  }
  if (document.images) {
    for (const types::ExtractedImage& image : *document.images) {
      std::map<std::string, std::string> additional{{"format", image.format}};
      if (image.width) additional["width"] = std::to_string(*image.width);
      if (image.height) additional["height"] = std::to_string(*image.height);
      push_standard(out, ElementType::Image, image_text(image), image.page_number.value_or(1), title,
                    std::move(additional));
    }
  }
  return out;
}

bool is_page_text_blank(std::string_view text) {
  std::size_t visible = 0;
  for (std::size_t pos = 0; pos < text.size() && visible < 3;) {
    const char32_t cp = utils::next_code_point(text, pos);
    if (!utils::is_unicode_white_space(cp)) ++visible;
  }
  return visible < 3;
}

}  // namespace zembra::extraction::elements
