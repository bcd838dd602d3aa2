#pragma once

// InternalDocument: what an extractor produces before anything is rendered. A flat list of typed
// elements in reading order, the side lists they point into (tables, images, links), pending
// cross-references, warnings, and the lists carried unchanged into the extracted document. The
// post-extraction pipeline adjusts it and turns it into an ExtractedDocument.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zembra/types/document_parts.hpp"
#include "zembra/types/document_structure.hpp"
#include "zembra/types/extracted_document.hpp"
#include "zembra/types/metadata.hpp"
#include "zembra/types/ocr_elements.hpp"
#include "zembra/types/pending_records.hpp"
#include "zembra/types/warning.hpp"
#include "zembra/utils/ordered_map.hpp"

namespace zembra::types {

// The 27 element kinds, in their fixed order.
enum class ElementTag : std::uint8_t {
  Title, Heading, Paragraph, ListItem, Code, Formula, FootnoteDefinition, FootnoteRef, CommentDefinition, CommentRef,
  Citation, Slide, DefinitionTerm, DefinitionDescription, Admonition, RawBlock, MetadataBlock, ListStart, ListEnd,
  QuoteStart, QuoteEnd, GroupStart, GroupEnd, Table, Image, PageBreak, OcrText,
};

// An element kind with its payload: the heading level, whether a list (item) is ordered, the slide
// number, the table or image index, or the OCR level. The payload is part of the kind's value but
// not of an element's id.
struct ElementKind {
  static constexpr std::uint32_t kNoImage = 0xFFFFFFFF;  // an image element without an image record

  ElementTag tag = ElementTag::Paragraph;
  std::uint32_t payload = 0;

  static ElementKind of(ElementTag tag) { return {tag, 0}; }
  static ElementKind heading(std::uint8_t level) { return {ElementTag::Heading, level}; }
  static ElementKind list_item(bool ordered) { return {ElementTag::ListItem, ordered ? 1u : 0u}; }
  static ElementKind list_start(bool ordered) { return {ElementTag::ListStart, ordered ? 1u : 0u}; }
  static ElementKind slide(std::uint32_t number) { return {ElementTag::Slide, number}; }
  static ElementKind table(std::uint32_t index) { return {ElementTag::Table, index}; }
  static ElementKind image(std::uint32_t index) { return {ElementTag::Image, index}; }
  static ElementKind ocr_text(OcrElementLevel level) { return {ElementTag::OcrText, static_cast<std::uint32_t>(level)}; }

  // "title", "heading", ..., "ocr_text": the kind's text form, which enters the element id.
  std::string_view name() const;
  bool operator==(const ElementKind&) const = default;
};

// "ie-" and 12 lower-case hexadecimal digits.
class InternalElementId {
 public:
  static constexpr std::size_t kLength = 15;

  InternalElementId() { text_.fill('0'); text_[0] = 'i'; text_[1] = 'e'; text_[2] = '-'; }
  // The first 6 bytes of the BLAKE3 digest of the kind name, the text, the page (u32
  // little-endian, FF FF FF FF when none) and the index (u32 little-endian).
  static InternalElementId generate(std::string_view kind_name, std::string_view text,
                                    std::optional<std::uint32_t> page, std::uint32_t index);

  std::string_view text() const { return {text_.data(), text_.size()}; }
  bool operator==(const InternalElementId&) const = default;

 private:
  std::array<char, kLength> text_;
};

// A cross-reference recorded while building, resolved when the result is derived.
struct Relationship {
  std::variant<std::string, std::uint32_t> target;  // an anchor key, or an element index
  std::uint32_t source = 0;                         // the referring element's index
  RelationshipKind kind = RelationshipKind::CrossReference;

  bool operator==(const Relationship&) const = default;
};

using ElementAttributes = utils::InsertionOrderedMap<std::string, std::string>;

struct InternalElement {
  InternalElementId id;
  ElementKind kind;
  std::string text;
  std::uint16_t depth = 0;
  std::optional<std::uint32_t> page;
  std::optional<BoundingBox> bbox;
  std::optional<std::string> anchor;
  std::vector<TextAnnotation> annotations;
  std::optional<ElementAttributes> attributes;  // absent and empty differ
  ContentLayer layer = ContentLayer::Body;
  std::optional<OcrConfidence> ocr_confidence;
  std::optional<OcrRotation> ocr_rotation;
  std::optional<OcrBoundingGeometry> ocr_geometry;

  // An element of that kind, text and depth, its id made from (kind name, text, no page, 0).
  static InternalElement make(ElementKind kind, std::string text, std::uint16_t depth = 0);

  // The attributes as shown outside: without the internal suppression key, absent when removing it
  // empties the map (a map that was empty stays present and empty).
  std::optional<ElementAttributes> public_attributes() const;
  // The item's marker as written in the source ("list_marker").
  std::optional<std::string_view> list_item_source_label() const;
  // False when the element asks for its image's OCR text to be left out.
  bool should_render_image_ocr() const;
};

// Attribute keys with a meaning to the library.
inline constexpr std::string_view kListMarkerAttribute = "list_marker";
inline constexpr std::string_view kSuppressImageOcrAttribute = "zembra:internal:suppress-image-ocr-render";

std::optional<std::string_view> list_item_source_label_from_attributes(const std::optional<ElementAttributes>& attributes);

struct InternalDocument {
  std::string source_format;  // the producing extractor's label, or a converted document's MIME type
  std::string mime_type = "application/octet-stream";
  Metadata metadata;
  std::vector<InternalElement> elements;
  std::vector<Relationship> relationships;
  std::vector<Table> tables;
  std::vector<ExtractedImage> images;
  std::vector<ExtractedUri> uris;
  std::uint64_t dropped_uri_count = 0;
  std::vector<Formula> formulas;
  std::vector<Formula> table_formulas;
  std::vector<ProcessingWarning> warnings;
  std::optional<std::string> prerendered_content;
  std::optional<std::vector<PageContent>> pages;
  std::optional<std::vector<OcrElement>> ocr_elements;
  std::optional<std::vector<PdfAnnotation>> pdf_annotations;
  std::vector<PdfFormField> form_fields;
  std::optional<std::vector<DocumentRevision>> revisions;
  std::optional<std::vector<ArchiveEntry>> children;
  std::optional<std::vector<LlmUsage>> llm_usage;
  std::optional<std::string> page_marker_format;
  // Rendering switches copied from the configuration by the pipeline.
  bool ocr_text_only = false;
  bool append_ocr_text = false;
  bool escape_markdown = true;
  bool table_anchors = false;

  // The most links a document keeps; push_uri counts the rest in dropped_uri_count.
  static constexpr std::size_t kMaxUris = 100'000;

  static InternalDocument create(std::string source_format);
  // Appends the image and returns its index.
  std::uint32_t push_image(ExtractedImage image);
  void push_uri(ExtractedUri uri);
  // The internal form of a document from an extractor that offers only the public interface: its
  // side lists, warnings and metadata moved over, its content as the pre-rendered text.
  static InternalDocument from(ExtractedDocument document);
};

}  // namespace zembra::types
