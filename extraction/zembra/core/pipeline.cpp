#include "zembra/core/pipeline.hpp"

#include "zembra/core/config/extraction_config.hpp"

namespace zembra::core::pipeline {

Result<types::ExtractedDocument> run_pipeline(types::InternalDocument document, const config::ExtractionConfig&) {
  types::ExtractedDocument result;
  for (const types::InternalElement& element : document.elements) {
    if (element.text.empty()) continue;
    if (!result.content.empty()) result.content += "\n\n";
    result.content += element.text;
  }
  if (result.content.empty() && document.prerendered_content) result.content = std::move(*document.prerendered_content);
  result.mime_type = std::move(document.mime_type);
  result.metadata = std::move(document.metadata);
  result.tables = std::move(document.tables);
  if (!document.images.empty()) result.images = std::move(document.images);
  if (!document.uris.empty()) result.uris = std::move(document.uris);
  result.pages = std::move(document.pages);
  result.ocr_elements = std::move(document.ocr_elements);
  result.annotations = std::move(document.pdf_annotations);
  result.children = std::move(document.children);
  result.revisions = std::move(document.revisions);
  result.llm_usage = std::move(document.llm_usage);
  result.formulas = std::move(document.formulas);
  result.form_fields = std::move(document.form_fields);
  result.processing_warnings = std::move(document.warnings);
  result.counts.tables = result.tables.size();
  result.counts.images = result.images ? result.images->size() : 0;
  result.counts.pages = result.metadata.pages && result.metadata.pages->total_count != 0
                            ? result.metadata.pages->total_count
                            : (result.pages ? result.pages->size() : 0);
  return result;
}

}  // namespace zembra::core::pipeline
