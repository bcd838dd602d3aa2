#include "zembra/types/internal_document.hpp"

#include <array>

#include "zembra/hash/blake3.hpp"

namespace zembra::types {

std::string_view ElementKind::name() const {
  static constexpr std::array<std::string_view, 27> kNames = {
      "title",        "heading",        "paragraph",          "list_item",
      "code",         "formula",        "footnote_definition", "footnote_ref",
      "comment_definition", "comment_ref", "citation",         "slide",
      "definition_term", "definition_description", "admonition", "raw_block",
      "metadata_block", "list_start",   "list_end",           "quote_start",
      "quote_end",    "group_start",    "group_end",          "table",
      "image",        "page_break",     "ocr_text",
  };
  return kNames[static_cast<std::size_t>(tag)];
}

InternalElementId InternalElementId::generate(std::string_view kind_name, std::string_view text,
                                              std::optional<std::uint32_t> page, std::uint32_t index) {
  auto le32 = [](std::uint32_t value) {
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  };
  hash::Blake3Hasher hasher;
  hasher.update(kind_name).update(text);
  hasher.update(le32(page.value_or(0xFFFFFFFF))).update(le32(index));
  const hash::Blake3Digest digest = hasher.finalize();
  const std::string hex = hash::to_hex(std::span<const std::uint8_t>(digest.data(), 6));
  InternalElementId id;
  for (std::size_t i = 0; i < hex.size(); ++i) id.text_[3 + i] = hex[i];
  return id;
}

InternalElement InternalElement::make(ElementKind kind, std::string text, std::uint16_t depth) {
  InternalElement element;
  element.id = InternalElementId::generate(kind.name(), text, std::nullopt, 0);
  element.kind = kind;
  element.text = std::move(text);
  element.depth = depth;
  return element;
}

std::optional<ElementAttributes> InternalElement::public_attributes() const {
  if (!attributes) return std::nullopt;
  ElementAttributes copy;
  for (const auto& [key, value] : *attributes) {
    if (key != kSuppressImageOcrAttribute) copy.insert_or_assign(key, value);
  }
  if (copy.empty() && !attributes->empty()) return std::nullopt;
  return copy;
}

std::optional<std::string_view> list_item_source_label_from_attributes(const std::optional<ElementAttributes>& attributes) {
  if (!attributes || attributes->empty()) return std::nullopt;
  if (const std::string* marker = attributes->find(kListMarkerAttribute)) return std::string_view(*marker);
  return std::nullopt;
}

std::optional<std::string_view> InternalElement::list_item_source_label() const {
  return list_item_source_label_from_attributes(attributes);
}

bool InternalElement::should_render_image_ocr() const {
  return !attributes || !attributes->contains(kSuppressImageOcrAttribute);
}

std::uint32_t InternalDocument::push_image(ExtractedImage image) {
  images.push_back(std::move(image));
  return static_cast<std::uint32_t>(images.size() - 1);
}

void InternalDocument::push_uri(ExtractedUri uri) {
  if (uris.size() < kMaxUris) {
    uris.push_back(std::move(uri));
  } else {
    ++dropped_uri_count;
  }
}

InternalDocument InternalDocument::create(std::string source_format) {
  InternalDocument document;
  document.source_format = std::move(source_format);
  return document;
}

InternalDocument InternalDocument::from(ExtractedDocument document) {
  InternalDocument internal = create(document.mime_type);
  internal.mime_type = document.mime_type;
  internal.metadata = std::move(document.metadata);
  internal.tables = std::move(document.tables);
  if (document.images) internal.images = std::move(*document.images);
  if (document.uris) internal.uris = std::move(*document.uris);
  internal.children = std::move(document.children);
  internal.pdf_annotations = std::move(document.annotations);
  internal.warnings = std::move(document.processing_warnings);
  internal.llm_usage = std::move(document.llm_usage);
  internal.pages = std::move(document.pages);
  internal.ocr_elements = std::move(document.ocr_elements);
  internal.revisions = std::move(document.revisions);
  internal.form_fields = std::move(document.form_fields);
  internal.formulas = std::move(document.formulas);
  if (!document.content.empty()) internal.prerendered_content = std::move(document.content);
  return internal;
}

}  // namespace zembra::types
