#pragma once

// The batch result of an extraction call: the extracted documents, error records for failed
// inputs, counts, and the crawl fields (always empty here: the library follows no URL).

#include <cstdint>
#include <string>
#include <vector>

#include "zembra/types/extracted_document.hpp"

namespace zembra::types {

struct ExtractionSummary {
  std::uint64_t inputs = 0;
  std::uint64_t results = 0;
  std::uint64_t errors = 0;
  std::uint64_t remote_urls = 0;
  std::uint64_t pages_crawled = 0;
  std::uint64_t documents_downloaded = 0;

  bool operator==(const ExtractionSummary&) const = default;
};

struct ExtractionErrorItem {
  std::uint64_t index = 0;
  std::uint16_t code = 0;
  std::string error_type;
  std::string source;
  std::string message;

  bool operator==(const ExtractionErrorItem&) const = default;
};

struct ExtractionResult {
  std::vector<ExtractedDocument> results;
  std::vector<ExtractionErrorItem> errors;
  ExtractionSummary summary;
  std::vector<std::string> crawl_final_urls;
  std::uint64_t crawl_redirect_count = 0;
  std::vector<std::string> crawl_unique_normalized_urls;

  // One document: one input, one result, nothing else.
  static ExtractionResult single(ExtractedDocument document) {
    ExtractionResult result;
    result.results.push_back(std::move(document));
    result.summary.inputs = 1;
    result.summary.results = 1;
    return result;
  }
};

}  // namespace zembra::types
