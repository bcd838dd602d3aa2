#pragma once

// Records that an extracted or internal document carries but that nothing in the library fills
// yet: their fields arrive with their own modules (the document structure tree, the Djot content
// model, OCR elements, chunks with embeddings, the per-format metadata union and the records
// carried whole without being inspected). Until then each is an empty record, so the documents
// that hold them have their final shape and every such field stays absent or empty.

namespace zembra::types {

struct DocumentStructure {
  bool operator==(const DocumentStructure&) const = default;
};
struct DjotContent {
  bool operator==(const DjotContent&) const = default;
};
struct OcrElement {
  bool operator==(const OcrElement&) const = default;
};
struct OcrConfidence {
  bool operator==(const OcrConfidence&) const = default;
};
struct OcrRotation {
  bool operator==(const OcrRotation&) const = default;
};
struct OcrBoundingGeometry {
  bool operator==(const OcrBoundingGeometry&) const = default;
};
struct Chunk {
  bool operator==(const Chunk&) const = default;
};
struct FormatMetadata {
  bool operator==(const FormatMetadata&) const = default;
};
struct ImagePreprocessingMetadata {
  bool operator==(const ImagePreprocessingMetadata&) const = default;
};
struct TextAnnotation {
  bool operator==(const TextAnnotation&) const = default;
};
struct QrCode {
  bool operator==(const QrCode&) const = default;
};
struct PdfAnnotation {
  bool operator==(const PdfAnnotation&) const = default;
};
struct PdfFormField {
  bool operator==(const PdfFormField&) const = default;
};
struct DocumentRevision {
  bool operator==(const DocumentRevision&) const = default;
};
struct Entity {
  bool operator==(const Entity&) const = default;
};
struct DocumentSummary {
  bool operator==(const DocumentSummary&) const = default;
};
struct Translation {
  bool operator==(const Translation&) const = default;
};
struct PageClassification {
  bool operator==(const PageClassification&) const = default;
};
struct RedactionReport {
  bool operator==(const RedactionReport&) const = default;
};

}  // namespace zembra::types
