#include "zembra/types/internal_builder.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>

#include "zembra/log.hpp"
#include "zembra/rendering/common.hpp"
#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::types {

namespace {

void append_full_lowercase(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp));
    return;
  }
  std::array<UChar, 2> source{};
  int32_t source_length = 0;
  U16_APPEND_UNSAFE(source.data(), source_length, static_cast<UChar32>(cp));
  std::array<UChar, 8> lowered{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), source.data(),
                                      source_length, "", &status);
  if (U_FAILURE(status)) {
    utils::append_utf8(out, cp);
    return;
  }
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT_UNSAFE(lowered.data(), i, c);
    utils::append_utf8(out, static_cast<char32_t>(c));
  }
}

bool is_alphanumeric(char32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
  const UChar32 c = static_cast<UChar32>(cp);
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

std::string heading_slug(std::string_view text) {
  std::string slug;
  slug.reserve(text.size());
  bool suppress_dash = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = utils::next_code_point(text, pos);
    if (is_alphanumeric(cp)) {
      append_full_lowercase(slug, cp);
      suppress_dash = false;
    } else if (!suppress_dash) {
      slug.push_back('-');
      suppress_dash = true;
    }
  }
  if (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

InternalDocumentBuilder::InternalDocumentBuilder(std::string source_format)
    : document_(InternalDocument::create(std::move(source_format))) {}

InternalElement InternalDocumentBuilder::make_element(ElementKind kind, std::string_view text, std::uint16_t depth,
                                                      std::optional<std::uint32_t> page,
                                                      std::optional<BoundingBox> bbox,
                                                      std::optional<std::string> anchor) {
  const std::uint32_t index = element_counter_++;
  InternalElement element;
  element.id = InternalElementId::generate(kind.name(), text, page, index);
  element.kind = kind;
  element.text = std::string(text);
  element.depth = depth;
  element.page = page;
  element.bbox = bbox;
  element.anchor = std::move(anchor);
  return element;
}

std::uint32_t InternalDocumentBuilder::append(InternalElement element) {
  const auto index = static_cast<std::uint32_t>(document_.elements.size());
  document_.elements.push_back(std::move(element));
  return index;
}

InternalElement* InternalDocumentBuilder::at(std::uint32_t index) {
  return index < document_.elements.size() ? &document_.elements[index] : nullptr;
}

std::uint32_t InternalDocumentBuilder::push_simple(ElementKind kind, std::string_view text,
                                                   std::optional<std::uint32_t> page, std::optional<BoundingBox> bbox,
                                                   std::vector<TextAnnotation> annotations,
                                                   std::optional<ElementAttributes> attributes,
                                                   std::optional<std::string> anchor) {
  InternalElement element = make_element(kind, text, nesting_depth_, page, bbox, std::move(anchor));
  element.annotations = std::move(annotations);
  element.attributes = std::move(attributes);
  return append(std::move(element));
}

std::uint32_t InternalDocumentBuilder::push_element(InternalElement element) {
  ++element_counter_;
  return append(std::move(element));
}

std::uint32_t InternalDocumentBuilder::push_heading(std::uint8_t level, std::string_view text,
                                                    std::optional<std::uint32_t> page,
                                                    std::optional<BoundingBox> bbox) {
  const auto level_depth = static_cast<std::uint16_t>(level == 0 ? 0 : level - 1);
  const std::uint16_t depth = std::max(nesting_depth_, level_depth);
  return append(make_element(ElementKind::heading(level), text, depth, page, bbox, heading_slug(text)));
}

std::uint32_t InternalDocumentBuilder::push_formula(std::string_view latex, std::optional<std::uint32_t> page,
                                                    std::optional<BoundingBox> bbox) {
  return push_simple(ElementKind::of(ElementTag::Formula), latex, page, bbox);
}

std::uint32_t InternalDocumentBuilder::push_code(std::string_view text, std::optional<std::string_view> language,
                                                 std::optional<std::uint32_t> page, std::optional<BoundingBox> bbox) {
  std::optional<ElementAttributes> attributes;
  if (language) attributes = single_attr("language", *language);
  return push_simple(ElementKind::of(ElementTag::Code), text, page, bbox, {}, std::move(attributes));
}

std::uint32_t InternalDocumentBuilder::push_raw_block(std::string_view format, std::string_view content,
                                                      std::optional<std::uint32_t> page) {
  return push_simple(ElementKind::of(ElementTag::RawBlock), content, page, std::nullopt, {},
                     single_attr("format", format));
}

std::uint32_t InternalDocumentBuilder::push_admonition(std::string_view kind, std::optional<std::string_view> title,
                                                       std::optional<std::uint32_t> page) {
  ElementAttributes attributes = single_attr("kind", kind);
  if (title) attributes.insert_or_assign(std::string("title"), std::string(*title));
  return push_simple(ElementKind::of(ElementTag::Admonition), title ? *title : kind, page, std::nullopt, {},
                     std::move(attributes));
}

std::uint32_t InternalDocumentBuilder::push_metadata_block(
    const std::vector<std::pair<std::string, std::string>>& entries, std::optional<std::uint32_t> page) {
  ElementAttributes attributes;
  std::string text;
  bool first = true;
  for (const auto& [key, value] : entries) {
    if (!first) text.push_back('\n');
    first = false;
    text += key;
    text += ": ";
    text += value;
    attributes.insert_or_assign(std::string(key), std::string(value));
  }
  return push_simple(ElementKind::of(ElementTag::MetadataBlock), text, page, std::nullopt, {}, std::move(attributes));
}

std::uint32_t InternalDocumentBuilder::push_slide(std::uint32_t number, std::optional<std::string_view> title,
                                                  std::optional<std::uint32_t> page) {
  std::optional<ElementAttributes> attributes;
  if (title) attributes = single_attr("title", *title);
  return push_simple(ElementKind::slide(number), title.value_or(""), page, std::nullopt, {}, std::move(attributes));
}

std::uint32_t InternalDocumentBuilder::push_footnote_definition(std::string_view text, std::string_view key,
                                                                std::optional<std::uint32_t> page) {
  return push_simple(ElementKind::of(ElementTag::FootnoteDefinition), text, page, std::nullopt, {}, std::nullopt,
                     std::string(key));
}

std::uint32_t InternalDocumentBuilder::push_footnote_ref(std::string_view text, std::string_view key,
                                                         std::optional<std::uint32_t> page) {
  const std::uint32_t index = push_simple(ElementKind::of(ElementTag::FootnoteRef), text, page, std::nullopt, {},
                                          std::nullopt, std::string(key));
  push_relationship(index, std::string(key), RelationshipKind::FootnoteReference);
  return index;
}

std::uint32_t InternalDocumentBuilder::push_comment_ref(std::string_view text, std::string_view key,
                                                        std::optional<std::uint32_t> page) {
  const std::uint32_t index = push_simple(ElementKind::of(ElementTag::CommentRef), text, page, std::nullopt, {},
                                          std::nullopt, std::string(key));
  push_relationship(index, std::string(key), RelationshipKind::FootnoteReference);
  return index;
}

std::uint32_t InternalDocumentBuilder::push_quote_start() {
  const std::uint32_t index = push_simple(ElementKind::of(ElementTag::QuoteStart), "");
  ++nesting_depth_;
  return index;
}

std::uint32_t InternalDocumentBuilder::push_quote_end() {
  if (nesting_depth_ > 0) --nesting_depth_;
  return push_simple(ElementKind::of(ElementTag::QuoteEnd), "");
}

std::uint32_t InternalDocumentBuilder::start_list(bool ordered, std::optional<std::uint32_t> page) {
  const std::uint32_t index = push_simple(ElementKind::list_start(ordered), "", page);
  ++nesting_depth_;
  return index;
}

std::uint32_t InternalDocumentBuilder::end_list() {
  if (nesting_depth_ > 0) --nesting_depth_;
  return push_simple(ElementKind::of(ElementTag::ListEnd), "");
}

void InternalDocumentBuilder::push_page_break() {
  append(make_element(ElementKind::of(ElementTag::PageBreak), "", 0, std::nullopt, std::nullopt, std::nullopt));
}

void InternalDocumentBuilder::push_relationship(std::uint32_t source, std::variant<std::string, std::uint32_t> target,
                                                RelationshipKind kind) {
  document_.relationships.push_back({std::move(target), source, kind});
}

void InternalDocumentBuilder::set_anchor(std::uint32_t index, std::string_view anchor) {
  if (InternalElement* element = at(index)) element->anchor = std::string(anchor);
}

void InternalDocumentBuilder::merge_attribute(std::uint32_t index, std::string_view key, std::string_view value) {
  InternalElement* element = at(index);
  if (!element) return;
  if (!element->attributes) element->attributes.emplace();
  element->attributes->insert_or_assign(std::string(key), std::string(value));
}

void InternalDocumentBuilder::set_attributes(std::uint32_t index, std::optional<ElementAttributes> attributes) {
  if (InternalElement* element = at(index)) element->attributes = std::move(attributes);
}

void InternalDocumentBuilder::set_annotations(std::uint32_t index, std::vector<TextAnnotation> annotations) {
  if (InternalElement* element = at(index)) element->annotations = std::move(annotations);
}

void InternalDocumentBuilder::add_warning(ProcessingWarning warning) { document_.warnings.push_back(std::move(warning)); }

std::uint32_t InternalDocumentBuilder::push_table_from_cells(const std::vector<std::vector<std::string>>& rows,
                                                             std::optional<std::uint32_t> page,
                                                             std::optional<BoundingBox> bbox) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& cell = rows[r][c];
      if (c > 0 && cell == rows[r][c - 1]) continue;
      if (r > 0 && c < rows[r - 1].size() && cell == rows[r - 1][c]) continue;
      std::size_t from = 0;
      while (true) {
        const std::size_t open = cell.find("$$", from);
        if (open == std::string::npos) break;
        const std::size_t close = cell.find("$$", open + 2);
        if (close == std::string::npos) break;
        const std::string_view inner =
            utils::trim_unicode_white_space(std::string_view(cell).substr(open + 2, close - open - 2));
        if (!inner.empty()) document_.table_formulas.push_back({std::string(inner), std::nullopt, page});
        from = close + 2;
      }
    }
  }
  Table table;
  table.cells = rows;
  rendering::common::render_table_markdown_into(table.markdown, rows);
  table.page_number = page.value_or(0);
  table.bounding_box = bbox;
  const auto table_index = static_cast<std::uint32_t>(document_.tables.size());
  document_.tables.push_back(std::move(table));
  return push_simple(ElementKind::table(table_index), "", page, bbox);
}

void InternalDocumentBuilder::append_document(InternalDocument other) {
  const auto table_offset = static_cast<std::uint32_t>(document_.tables.size());
  const auto image_offset = static_cast<std::uint32_t>(document_.images.size());
  const auto element_offset = static_cast<std::uint32_t>(document_.elements.size());
  for (Table& table : other.tables) document_.tables.push_back(std::move(table));
  for (ExtractedImage& image : other.images) document_.images.push_back(std::move(image));
  for (ExtractedUri& uri : other.uris) document_.uris.push_back(std::move(uri));
  document_.dropped_uri_count += other.dropped_uri_count;
  document_.elements.reserve(document_.elements.size() + other.elements.size());
  for (InternalElement& element : other.elements) {
    if (element.kind.tag == ElementTag::Table) element.kind.payload += table_offset;
    if (element.kind.tag == ElementTag::Image && element.kind.payload != ElementKind::kNoImage) {
      element.kind.payload += image_offset;
    }
    ++element_counter_;
    document_.elements.push_back(std::move(element));
  }
  for (Relationship& relationship : other.relationships) {
    relationship.source += element_offset;
    if (std::uint32_t* index = std::get_if<std::uint32_t>(&relationship.target)) *index += element_offset;
    document_.relationships.push_back(std::move(relationship));
  }
}

InternalDocument InternalDocumentBuilder::build() && {
  if (nesting_depth_ != 0) {
    log::emit(log::Level::Warn, "Unclosed containers: depth is " + std::to_string(nesting_depth_) + " at build time",
              {{"target", "zembra::types::internal_builder"}});
  }
  return std::move(document_);
}

ElementAttributes InternalDocumentBuilder::single_attr(std::string_view key, std::string_view value) {
  ElementAttributes attributes;
  attributes.insert_or_assign(std::string(key), std::string(value));
  return attributes;
}

}  // namespace zembra::types
