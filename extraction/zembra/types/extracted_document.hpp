#pragma once

// ExtractedDocument: one extracted document as the library hands it back, and the records only it
// holds (images with their OCR results, the element-based output, language guesses, archive
// children).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zembra/codec/json_value.hpp"
#include "zembra/types/document_parts.hpp"
#include "zembra/types/metadata.hpp"
#include "zembra/types/pending_records.hpp"
#include "zembra/types/warning.hpp"
#include "zembra/utils/box.hpp"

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
  std::vector<std::uint8_t> data;
  std::string format;  // "png", "jpeg", ...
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
};

// A document found inside a container, with what was extracted from it.
struct ArchiveEntry {
  std::string path;
  std::string mime_type;
  utils::Box<ExtractedDocument> result;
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
};

}  // namespace zembra::types

// The internal document completes the types above (an extracted document can hold one).
#include "zembra/types/internal_document.hpp"
