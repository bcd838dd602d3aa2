#pragma once

// The batch result of an extraction call: the extracted documents, error records for failed
// inputs, counts, and the crawl fields (always empty here: the library follows no URL).

#include <cstdint>
#include <string>
#include <vector>

#include "zembra/codec/record.hpp"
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
  std::uint64_t index = 0;  // the failed input's position in the request
  std::uint32_t code = 0;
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

  bool operator==(const ExtractionResult&) const = default;
};

}  // namespace zembra::types

namespace zembra::codec {

template <>
inline constexpr auto record_table<types::ExtractionSummary> = record<types::ExtractionSummary>(
    "ExtractionSummary", field("inputs", &types::ExtractionSummary::inputs),
    field("results", &types::ExtractionSummary::results), field("errors", &types::ExtractionSummary::errors),
    field("remote_urls", &types::ExtractionSummary::remote_urls),
    field("pages_crawled", &types::ExtractionSummary::pages_crawled),
    field("documents_downloaded", &types::ExtractionSummary::documents_downloaded));

template <>
inline constexpr auto record_table<types::ExtractionErrorItem> = record<types::ExtractionErrorItem>(
    "ExtractionErrorItem", field("index", &types::ExtractionErrorItem::index),
    field("code", &types::ExtractionErrorItem::code), field("error_type", &types::ExtractionErrorItem::error_type),
    field("source", &types::ExtractionErrorItem::source), field("message", &types::ExtractionErrorItem::message));

template <>
inline constexpr auto record_table<types::ExtractionResult> = record<types::ExtractionResult>(
    "ExtractionResult", field("results", &types::ExtractionResult::results),
    field("errors", &types::ExtractionResult::errors).skip_if_empty().or_default(),
    field("summary", &types::ExtractionResult::summary),
    field("crawl_final_urls", &types::ExtractionResult::crawl_final_urls).skip_if_empty().or_default(),
    field("crawl_redirect_count", &types::ExtractionResult::crawl_redirect_count).skip_if_zero().or_default(),
    field("crawl_unique_normalized_urls", &types::ExtractionResult::crawl_unique_normalized_urls)
        .skip_if_empty()
        .or_default());

}  // namespace zembra::codec
