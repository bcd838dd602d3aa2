#pragma once

// ExtractedDocument: one extracted document as the library hands it back, and the records only it
// holds (images with their OCR results, the element-based output, language guesses, archive
// children). A copy is deep except for what copies share: image bytes, and the tables that page
// records refer to.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "zembra/codec/json_value.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/types/chunks.hpp"
#include "zembra/types/djot.hpp"
#include "zembra/types/document_parts.hpp"
#include "zembra/types/document_structure.hpp"
#include "zembra/types/metadata.hpp"
#include "zembra/types/ocr_elements.hpp"
#include "zembra/types/pending_records.hpp"
#include "zembra/types/warning.hpp"
#include "zembra/utils/box.hpp"
#include "zembra/utils/shared_bytes.hpp"

namespace zembra::types {

struct InternalDocument;

enum class ExtractionMethod : std::uint8_t { Native, Ocr, Mixed };

struct LanguageConfidence {
  std::string language;
  double confidence = 0;
  double proportion = 0;
  std::string script;
  bool reliable = false;

  bool operator==(const LanguageConfidence&) const = default;
};

enum class ElementType : std::uint8_t {
  Title, NarrativeText, Heading, ListItem, Table, Image, PageBreak, CodeBlock, Formula, BlockQuote, Footer, Header,
};

struct ElementMetadata {
  std::optional<std::uint32_t> page_number;
  std::optional<std::string> filename;
  std::optional<BoundingBox> coordinates;
  std::optional<std::uint64_t> element_index;
  std::map<std::string, std::string> additional;

  bool operator==(const ElementMetadata&) const = default;
};

// One item of the element-based output.
struct Element {
  std::string element_id;  // never serialised
  ElementType element_type = ElementType::NarrativeText;
  std::string text;
  ElementMetadata metadata;

  bool operator==(const Element&) const = default;
};

struct ExtractedImage {
  utils::SharedBytes data;  // shared by every copy
  std::string format;       // "png", "jpeg", ...
  std::uint32_t image_index = 0;
  std::optional<std::uint32_t> page_number;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::string> colorspace;
  std::optional<std::uint32_t> bits_per_component;
  bool is_mask = false;
  std::optional<std::string> description;
  utils::Box<ExtractedDocument> ocr_result;
  std::optional<BoundingBox> bounding_box;
  std::optional<std::string> source_path;
  std::optional<ImageKind> image_kind;
  std::optional<float> kind_confidence;
  std::optional<std::uint32_t> cluster_id;
  std::optional<std::string> caption;
  std::optional<std::vector<QrCode>> qr_codes;
  std::optional<std::string> data_base64;

  bool operator==(const ExtractedImage&) const = default;
};

// A document found inside a container, with what was extracted from it.
struct ArchiveEntry {
  std::string path;
  std::string mime_type;
  utils::Box<ExtractedDocument> result;

  bool operator==(const ArchiveEntry&) const = default;
};

struct ExtractedDocument {
  std::string content;  // the plain text
  std::string mime_type;
  Metadata metadata;
  std::optional<ExtractionMethod> extraction_method;
  std::vector<Table> tables;
  DocumentCounts counts;
  std::optional<std::vector<std::string>> detected_languages;
  std::optional<std::vector<LanguageConfidence>> detected_language_confidences;
  std::optional<std::vector<Chunk>> chunks;
  std::optional<std::vector<ExtractedImage>> images;
  std::optional<std::vector<PageContent>> pages;
  std::optional<std::vector<Element>> elements;
  std::optional<DjotContent> djot_content;
  std::optional<std::vector<OcrElement>> ocr_elements;
  std::optional<DocumentStructure> document;
  std::optional<double> quality_score;
  std::vector<ProcessingWarning> processing_warnings;
  std::optional<std::vector<PdfAnnotation>> annotations;
  std::optional<std::vector<ArchiveEntry>> children;
  std::optional<std::vector<ExtractedUri>> uris;
  std::optional<std::vector<DocumentRevision>> revisions;
  std::optional<codec::JsonValue> structured_output;
  std::optional<std::vector<LlmUsage>> llm_usage;
  std::optional<std::vector<Entity>> entities;
  std::optional<DocumentSummary> summary;
  std::optional<Translation> translation;
  std::optional<std::vector<PageClassification>> page_classifications;
  std::optional<RedactionReport> redaction_report;
  std::vector<Formula> formulas;
  std::vector<PdfFormField> form_fields;

  // Never serialised: the rendering in the requested output format, and the internal document
  // the element-based output is built from.
  std::optional<std::string> formatted_content;
  utils::Box<InternalDocument> internal_document;

  // Every field but the internal document.
  bool operator==(const ExtractedDocument& other) const;
};

}  // namespace zembra::types

// The internal document completes the types above (an extracted document can hold one).
#include "zembra/types/internal_document.hpp"

namespace zembra::types {

inline bool ExtractedDocument::operator==(const ExtractedDocument& o) const {
  const auto fields = [](const ExtractedDocument& d) {
    return std::tie(d.content, d.mime_type, d.metadata, d.extraction_method, d.tables, d.counts, d.detected_languages,
                    d.detected_language_confidences, d.chunks, d.images, d.pages, d.elements, d.djot_content,
                    d.ocr_elements, d.document, d.quality_score, d.processing_warnings, d.annotations, d.children,
                    d.uris, d.revisions, d.structured_output, d.llm_usage, d.entities, d.summary, d.translation,
                    d.page_classifications, d.redaction_report, d.formulas, d.form_fields, d.formatted_content);
  };
  return fields(*this) == fields(o);
}

}  // namespace zembra::types

namespace zembra::codec {

template <>
inline constexpr auto enum_table<types::ExtractionMethod> =
    enumeration<types::ExtractionMethod>("ExtractionMethod", {"native", "ocr", "mixed"});

template <>
inline constexpr auto record_table<types::LanguageConfidence> = record<types::LanguageConfidence>(
    "LanguageConfidence", field("language", &types::LanguageConfidence::language),
    field("confidence", &types::LanguageConfidence::confidence),
    field("proportion", &types::LanguageConfidence::proportion), field("script", &types::LanguageConfidence::script),
    field("reliable", &types::LanguageConfidence::reliable));

template <>
inline constexpr auto enum_table<types::ElementType> = enumeration<types::ElementType>(
    "ElementType", {"title", "narrative_text", "heading", "list_item", "table", "image", "page_break", "code_block",
                    "formula", "block_quote", "footer", "header"});

template <>
inline constexpr auto record_table<types::ElementMetadata> = record<types::ElementMetadata>(
    "ElementMetadata", field("page_number", &types::ElementMetadata::page_number),
    field("filename", &types::ElementMetadata::filename),
    field("coordinates", &types::ElementMetadata::coordinates),
    field("element_index", &types::ElementMetadata::element_index),
    field("additional", &types::ElementMetadata::additional));

template <>
inline constexpr auto record_table<types::Element> = record<types::Element>(
    "Element", field("element_type", &types::Element::element_type), field("text", &types::Element::text),
    field("metadata", &types::Element::metadata));

template <>
inline constexpr auto record_table<types::ExtractedImage> = record<types::ExtractedImage>(
    "ExtractedImage", field("data", &types::ExtractedImage::data), field("format", &types::ExtractedImage::format),
    field("image_index", &types::ExtractedImage::image_index),
    field("page_number", &types::ExtractedImage::page_number).skip_if_absent(),
    field("width", &types::ExtractedImage::width).skip_if_absent(),
    field("height", &types::ExtractedImage::height).skip_if_absent(),
    field("colorspace", &types::ExtractedImage::colorspace).skip_if_absent(),
    field("bits_per_component", &types::ExtractedImage::bits_per_component).skip_if_absent(),
    field("is_mask", &types::ExtractedImage::is_mask).or_default(),
    field("description", &types::ExtractedImage::description).skip_if_absent(),
    field("ocr_result", &types::ExtractedImage::ocr_result).skip_if_absent(),
    field("bounding_box", &types::ExtractedImage::bounding_box).skip_if_absent().or_default_in_array(),
    field("source_path", &types::ExtractedImage::source_path).skip_if_absent().or_default_in_array(),
    field("image_kind", &types::ExtractedImage::image_kind).skip_if_absent().or_default_in_array(),
    field("kind_confidence", &types::ExtractedImage::kind_confidence).skip_if_absent().or_default_in_array(),
    field("cluster_id", &types::ExtractedImage::cluster_id).skip_if_absent().or_default_in_array(),
    field("caption", &types::ExtractedImage::caption).skip_if_absent().or_default_in_array(),
    field("qr_codes", &types::ExtractedImage::qr_codes).skip_if_absent().or_default_in_array(),
    field("data_base64", &types::ExtractedImage::data_base64).skip_if_absent().or_default_in_array());

template <>
inline constexpr auto record_table<types::ArchiveEntry> = record<types::ArchiveEntry>(
    "ArchiveEntry", field("path", &types::ArchiveEntry::path), field("mime_type", &types::ArchiveEntry::mime_type),
    field("result", &types::ArchiveEntry::result).required_value());

template <>
inline constexpr auto record_table<types::ExtractedDocument> = record<types::ExtractedDocument>(
    "ExtractedDocument", field("content", &types::ExtractedDocument::content),
    field("mime_type", &types::ExtractedDocument::mime_type), field("metadata", &types::ExtractedDocument::metadata),
    field("extraction_method", &types::ExtractedDocument::extraction_method).skip_if_absent().or_default_in_array(),
    field("tables", &types::ExtractedDocument::tables),
    field("counts", &types::ExtractedDocument::counts).or_default_in_array(),
    field("detected_languages", &types::ExtractedDocument::detected_languages).skip_if_absent(),
    field("detected_language_confidences", &types::ExtractedDocument::detected_language_confidences).skip_if_absent(),
    field("chunks", &types::ExtractedDocument::chunks).skip_if_absent(),
    field("images", &types::ExtractedDocument::images).skip_if_absent(),
    field("pages", &types::ExtractedDocument::pages).skip_if_absent(),
    field("elements", &types::ExtractedDocument::elements).skip_if_absent().or_default_in_array(),
    field("djot_content", &types::ExtractedDocument::djot_content).skip_if_absent().or_default_in_array(),
    field("ocr_elements", &types::ExtractedDocument::ocr_elements).skip_if_absent().or_default_in_array(),
    field("document", &types::ExtractedDocument::document).skip_if_absent().or_default_in_array(),
    field("quality_score", &types::ExtractedDocument::quality_score).skip_if_absent().or_default_in_array(),
    field("processing_warnings", &types::ExtractedDocument::processing_warnings).skip_if_empty().or_default_in_array(),
    field("annotations", &types::ExtractedDocument::annotations).skip_if_absent().or_default_in_array(),
    field("children", &types::ExtractedDocument::children).skip_if_absent().or_default_in_array(),
    field("uris", &types::ExtractedDocument::uris).skip_if_absent().or_default_in_array(),
    field("revisions", &types::ExtractedDocument::revisions).skip_if_absent().or_default_in_array(),
    field("structured_output", &types::ExtractedDocument::structured_output).skip_if_absent().or_default_in_array(),
    field("llm_usage", &types::ExtractedDocument::llm_usage).skip_if_absent().or_default_in_array(),
    field("entities", &types::ExtractedDocument::entities).skip_if_absent().or_default_in_array(),
    field("summary", &types::ExtractedDocument::summary).skip_if_absent().or_default_in_array(),
    field("translation", &types::ExtractedDocument::translation).skip_if_absent().or_default_in_array(),
    field("page_classifications", &types::ExtractedDocument::page_classifications).skip_if_absent().or_default_in_array(),
    field("redaction_report", &types::ExtractedDocument::redaction_report).skip_if_absent().or_default_in_array(),
    field("formulas", &types::ExtractedDocument::formulas).skip_if_empty().or_default_in_array(),
    field("form_fields", &types::ExtractedDocument::form_fields).skip_if_empty().or_default_in_array());

}  // namespace zembra::codec
