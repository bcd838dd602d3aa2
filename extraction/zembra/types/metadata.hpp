#pragma once

// The metadata record every extracted document carries: the document's own properties, facts
// about the extraction, and an open map of further entries (`additional`), which keeps its
// entries in insertion order; inserting a key that is there replaces its value in place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zembra/codec/json_value.hpp"
#include "zembra/types/pending_records.hpp"
#include "zembra/utils/ordered_map.hpp"

namespace zembra::types {

enum class PageUnitType : std::uint8_t { Page, Slide, Sheet };

// Where one page's text lies in the content, in bytes.
struct PageBoundary {
  std::uint64_t byte_start = 0;
  std::uint64_t byte_end = 0;
  std::uint32_t page_number = 0;

  bool operator==(const PageBoundary&) const = default;
};

struct PageInfo {
  std::uint32_t number = 0;  // from 1
  std::optional<std::string> title;
  std::optional<std::uint32_t> image_count;
  std::optional<std::uint32_t> table_count;
  std::optional<bool> hidden;
  std::optional<bool> is_blank;
  bool has_vector_graphics = false;

  bool operator==(const PageInfo&) const = default;
};

struct PageStructure {
  std::uint32_t total_count = 0;
  PageUnitType unit_type = PageUnitType::Page;
  std::optional<std::vector<PageBoundary>> boundaries;
  std::optional<std::vector<PageInfo>> pages;

  bool operator==(const PageStructure&) const = default;
};

struct ErrorMetadata {
  std::string error_type;
  std::string message;

  bool operator==(const ErrorMetadata&) const = default;
};

using AdditionalMetadata = utils::InsertionOrderedMap<std::string, codec::JsonValue>;

struct Metadata {
  std::optional<std::string> title;
  std::optional<std::string> subject;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::vector<std::string>> keywords;
  std::optional<std::string> language;
  std::optional<std::string> created_at;
  std::optional<std::string> modified_at;
  std::optional<std::string> created_by;
  std::optional<std::string> modified_by;
  std::optional<PageStructure> pages;
  std::optional<FormatMetadata> format;
  std::optional<ImagePreprocessingMetadata> image_preprocessing;
  std::optional<codec::JsonValue> json_schema;
  std::optional<ErrorMetadata> error;
  std::optional<std::uint64_t> extraction_duration_ms;
  std::optional<std::string> category;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::string> document_version;
  std::optional<std::string> abstract_text;
  std::optional<std::string> output_format;
  bool ocr_used = false;
  AdditionalMetadata additional;

  bool operator==(const Metadata&) const = default;
};

}  // namespace zembra::types
