#pragma once

// run_pipeline: turns the internal document an extractor produced into the extracted document the
// library hands back.
//
// This is the interim form, which the post-extraction pipeline (rendering flags, page markers,
// image OCR text, processor stages, the derivation with its renderers, the element-based result
// and the output format) replaces. It moves the document over as it is: the content is the text
// of the elements in order, one blank line between them (the pre-rendered text when the elements
// give none), the side lists and warnings move over unchanged, and the counts are filled in.

#include "zembra/result.hpp"
#include "zembra/types/extracted_document.hpp"

namespace zembra::core::config {
struct ExtractionConfig;
}

namespace zembra::core::pipeline {

Result<types::ExtractedDocument> run_pipeline(types::InternalDocument document, const config::ExtractionConfig& config);

}  // namespace zembra::core::pipeline
