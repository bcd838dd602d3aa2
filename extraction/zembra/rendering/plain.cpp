#include "zembra/rendering/plain.hpp"

#include <algorithm>
#include <array>

#include "zembra/rendering/common.hpp"
#include "zembra/utils/text.hpp"

namespace zembra::rendering::plain {

namespace {

using types::ElementTag;
using types::InternalDocument;
using types::InternalElement;

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void append_indent(std::string& out, std::uint16_t depth) { out.append(std::size_t{2} * depth, ' '); }

void append_block_text(std::string& out, std::string_view text) {
  out.append(text);
  if (!ends_with(text, "\n")) out.push_back('\n');
  out.push_back('\n');
}

void append_heading_attributes(std::string& out, const types::ElementAttributes& attributes) {
  std::vector<std::pair<std::string_view, std::string_view>> items;
  for (const auto& [key, value] : attributes) {
    if (key.starts_with("xmlns") || value.empty()) continue;
    items.emplace_back(key, value);
  }
  if (items.empty()) return;
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out += " (";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out.append(items[i].first);
    out += ": ";
    out.append(items[i].second);
  }
  out.push_back(')');
}

void append_metadata(std::string& out, std::string_view text) {
  const auto entries = common::parse_metadata_entries(text);
  if (!entries.empty()) {
    for (const auto& [key, value] : entries) {
      out.append(key);
      out += ": ";
      out.append(value);
      out.push_back('\n');
    }
    out.push_back('\n');
  } else if (!text.empty()) {
    append_block_text(out, text);
  }
}

void append_table(std::string& out, const InternalDocument& document, const InternalElement& element) {
  const std::uint32_t index = element.kind.payload;
  if (index >= document.tables.size()) return;
  const types::Table& table = document.tables[index];
  std::string rendered;
  std::string_view text;
  if (!element.text.empty()) {
    text = element.text;
  } else if (!table.cells.empty()) {
    rendered = common::render_table_plain(table.cells);
    text = rendered;
  } else {
    text = table.markdown;
  }
  if (utils::trim_unicode_white_space(text).empty()) return;
  out.append(text);
  out.push_back('\n');
}

void append_image(std::string& out, const InternalDocument& document, const InternalElement& element) {
  const std::uint32_t index = element.kind.payload;
  if (index >= document.images.size()) return;
  const types::ExtractedImage& image = document.images[index];
  if (image.description && !image.description->empty()) {
    out += "[Image: ";
    out += *image.description;
    out += "]\n\n";
  }
  if (element.should_render_image_ocr() && image.ocr_result && !image.ocr_result->content.empty()) {
    out += image.ocr_result->content;
    out += "\n\n";
  }
}


std::string_view annotation_type_name(types::pdf::PdfAnnotationType type) {
  using enum types::pdf::PdfAnnotationType;
  switch (type) {
    case Text: return "Text";
    case Highlight: return "Highlight";
    case Link: return "Link";
    case Stamp: return "Stamp";
    case Underline: return "Underline";
    case StrikeOut: return "StrikeOut";
    case Squiggly: return "Squiggly";
    case Ink: return "Ink";
    case Square: return "Square";
    case Circle: return "Circle";
    case Polygon: return "Polygon";
    case PolyLine: return "PolyLine";
    case Line: return "Line";
    case Caret: return "Caret";
    case FileAttachment: return "FileAttachment";
    case Sound: return "Sound";
    case Movie: return "Movie";
    case Other: return "Other";
  }
  return "Other";
}

void append_annotation_line(std::string& out, const types::pdf::PdfAnnotation& annotation) {
  out.append(annotation_type_name(annotation.annotation_type));
  out += " (page ";
  out += std::to_string(annotation.page_number);
  out.push_back(')');
  if (annotation.author && !annotation.author->empty()) {
    out += " by ";
    out += *annotation.author;
  }
  if (annotation.marked_text) {
    if (!annotation.marked_text->empty()) {
      out += ": ";
      out += *annotation.marked_text;
    }
  } else if (annotation.content && !annotation.content->empty()) {
    out += ": ";
    out += *annotation.content;
  }
  out.push_back('\n');
}

void append_definitions(std::string& out, const InternalDocument& document, ElementTag tag) {
  const auto in_layer = [tag](const InternalElement& element) {
    return element.kind.tag == tag && element.layer == types::ContentLayer::Footnote;
  };
  if (std::none_of(document.elements.begin(), document.elements.end(), in_layer)) return;
  out.push_back('\n');
  for (const InternalElement& element : document.elements) {
    if (!in_layer(element)) continue;
    out += element.text;
    out += "\n\n";
  }
}

}  // namespace

std::string render_plain(const InternalDocument& document) {
  std::string out;
  out.reserve(document.elements.size() * 80);
  std::optional<std::uint16_t> last_heading_depth;
  for (const InternalElement& element : document.elements) {
    if (element.layer != types::ContentLayer::Body) continue;
    const std::string& text = element.text;
    switch (element.kind.tag) {
      case ElementTag::ListStart: case ElementTag::ListEnd: case ElementTag::QuoteStart: case ElementTag::QuoteEnd:
      case ElementTag::GroupStart: case ElementTag::GroupEnd: case ElementTag::FootnoteDefinition:
      case ElementTag::FootnoteRef: case ElementTag::CommentDefinition: case ElementTag::CommentRef:
        break;
      case ElementTag::Title: case ElementTag::Citation: case ElementTag::Slide: case ElementTag::OcrText:
        if (!text.empty()) {
          out += text;
          out += "\n\n";
        }
        break;
      case ElementTag::Heading:
        if (text.empty()) break;
        if (last_heading_depth && *last_heading_depth <= 1 && *last_heading_depth == element.depth && !out.empty() &&
            !(out.size() >= 2 && ends_with(out, "\n\n"))) {
          out.push_back('\n');
        }
        last_heading_depth = element.depth;
        append_indent(out, element.depth);
        out += text;
        if (element.attributes) append_heading_attributes(out, *element.attributes);
        out.push_back('\n');
        break;
      case ElementTag::Paragraph:
        if (text.empty()) break;
        append_indent(out, element.depth);
        out += text;
        out += "\n\n";
        break;
      case ElementTag::ListItem:
        if (auto marker = element.list_item_source_label(); marker && !marker->empty()) {
          out += *marker;
          out.push_back(' ');
        }
        out += text;
        out.push_back('\n');
        break;
      case ElementTag::Code: case ElementTag::RawBlock:
        append_block_text(out, text);
        break;
      case ElementTag::Formula: case ElementTag::DefinitionDescription:
        out += text;
        out += "\n\n";
        break;
      case ElementTag::DefinitionTerm:
        out += text;
        out += ": ";
        break;
      case ElementTag::Admonition:
        if (auto title = common::get_admonition_title(element)) {
          out.append(*title);
        } else {
          out.append(common::get_admonition_kind(element));
        }
        out += "\n\n";
        if (!text.empty()) {
          out += text;
          out += "\n\n";
        }
        break;
      case ElementTag::MetadataBlock:
        append_metadata(out, text);
        break;
      case ElementTag::Table:
        append_table(out, document, element);
        break;
      case ElementTag::Image:
        append_image(out, document, element);
        break;
      case ElementTag::PageBreak:
        out.push_back('\n');
        break;
    }
  }
  append_definitions(out, document, ElementTag::FootnoteDefinition);
  append_definitions(out, document, ElementTag::CommentDefinition);
  if (document.pdf_annotations && !document.pdf_annotations->empty()) {
    std::string block = "Annotations:\n";
    for (const types::PdfAnnotation& annotation : *document.pdf_annotations) append_annotation_line(block, annotation);
    if (!utils::trim_unicode_white_space(out).empty()) out += "\n\n";
    out += block;
  }
  common::trim_end_in_place(out);
  return out;
}

}  // namespace zembra::rendering::plain
