#pragma once

// run_pipeline: turns the internal document an extractor produced into the extracted document the
// library hands back. In one fixed order it copies the rendering switches from the configuration,
// inserts page markers, merges the OCR text of embedded images, runs the post-processors by stage
// and the validators, derives the result, applies the element-based form and the requested output
// format, reports the optional features the library does not include, and fills the counts.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zembra/core/config/extraction_config.hpp"
#include "zembra/result.hpp"
#include "zembra/types/extracted_document.hpp"

namespace zembra::core::pipeline {

using config::ExtractionConfig;

Result<types::ExtractedDocument> run_pipeline(types::InternalDocument document, const ExtractionConfig& config);

// Page markers between pages: paragraphs already holding a marker line become raw blocks (and
// nothing is added); otherwise a marker goes before the first element and after every page break
// that is not last.
void inject_page_marker_elements(types::InternalDocument& document, std::string_view marker_format);
// With ocr_text_only: each paragraph (then table cell) that is a Markdown image reference takes the
// OCR text of the next image, when it has one.
void replace_embedded_image_markdown_with_ocr(types::InternalDocument& document);
// With append_ocr_text (and not ocr_text_only): the OCR text follows each image reference.
void append_embedded_image_ocr_text(types::InternalDocument& document);
// "![alt](target)" after trimming.
bool is_markdown_image_reference(std::string_view text);

void apply_data_base64_pass(types::ExtractedDocument& result, const config::ImageExtractionConfig& images);
bool image_descriptions_changed(const std::vector<types::ExtractedImage>& before,
                                const std::optional<std::vector<types::ExtractedImage>>& after);
void discard_diverged_internal_document(types::ExtractedDocument& result, const std::optional<std::string>& before);
void discard_diverged_formatted_content(types::ExtractedDocument& result,
                                        const std::optional<std::pair<std::string, std::string>>& snapshot);
void apply_element_transform(types::ExtractedDocument& result, const ExtractionConfig& config);
types::ExtractedDocument apply_output_format(types::ExtractedDocument result, const config::OutputFormat& format);
void populate_document_counts(types::ExtractedDocument& result);

}  // namespace zembra::core::pipeline
