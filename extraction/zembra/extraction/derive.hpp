#pragma once

// The derivation: one finished internal document becomes the extracted document the library hands
// back. Relationships are resolved, the plain text and the requested output format rendered, pages
// built, OCR elements, the structure (on request), images, links (deduplicated), the extraction
// method and the formulas gathered. It never fails; every problem becomes a processing warning.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/core/config/features.hpp"
#include "zembra/rendering/registry.hpp"
#include "zembra/types/extracted_document.hpp"

namespace zembra::extraction::derive {

using core::config::OutputFormat;
using types::ExtractedDocument;
using types::InternalDocument;

ExtractedDocument derive_extraction_result(InternalDocument document, bool include_document_structure,
                                           const OutputFormat& output_format);

// Binds relationship keys to the first element (other than a reference) carrying that anchor;
// unresolved keys are reported once in a "relationships" warning.
void resolve_relationships(InternalDocument& document);

// The inner text of "$$...$$", "\[...\]" or "$...$" (trimmed), or the trimmed text itself.
std::string_view strip_math_delimiters(std::string_view text);
// `needle` occurs in `haystack` at a position not preceded by a backslash.
bool contains_unescaped(std::string_view haystack, std::string_view needle);
// The comparison key of a formula: delimiters stripped, all Unicode white space removed.
std::string normalized_latex(std::string_view text);

// One OCR element per ocr_text element, in order.
std::vector<types::OcrElement> build_ocr_elements(const std::vector<types::InternalElement>& elements);

// The pages the elements carry, in ascending page number; absent when no element has a page.
std::optional<std::vector<types::PageContent>> build_pages(const InternalDocument& document);
// Each page that has elements re-rendered from them alone with `renderer`; an empty rendering keeps
// the page's text.
std::vector<types::PageContent> apply_page_content_format(std::vector<types::PageContent> pages,
                                                          const InternalDocument& document,
                                                          rendering::RenderFunction renderer);

// The MIME type for a source-format label ("application/octet-stream" for one not known).
std::string_view mime_type_for_source_format(std::string_view source_format);

}  // namespace zembra::extraction::derive
