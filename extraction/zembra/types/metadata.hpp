#pragma once

// The metadata record every extracted document carries: the document's own properties, its page
// structure, the per-format record, facts about the extraction, and an open map of further
// entries (`additional`), which keeps its entries in insertion order; inserting a key that is
// there replaces its value in place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zembra/codec/json_value.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/types/image_preprocessing.hpp"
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

namespace zembra::codec {

template <>
inline constexpr auto enum_table<types::PageUnitType> =
    enumeration<types::PageUnitType>("PageUnitType", {"page", "slide", "sheet"});

template <>
inline constexpr auto record_table<types::PageBoundary> = record<types::PageBoundary>(
    "PageBoundary", field("byte_start", &types::PageBoundary::byte_start),
    field("byte_end", &types::PageBoundary::byte_end), field("page_number", &types::PageBoundary::page_number));

template <>
inline constexpr auto record_table<types::PageInfo> = record<types::PageInfo>(
    "PageInfo", field("number", &types::PageInfo::number), field("title", &types::PageInfo::title).skip_if_absent(),
    field("image_count", &types::PageInfo::image_count).skip_if_absent(),
    field("table_count", &types::PageInfo::table_count).skip_if_absent(),
    field("hidden", &types::PageInfo::hidden).skip_if_absent(),
    field("is_blank", &types::PageInfo::is_blank).skip_if_absent(),
    field("has_vector_graphics", &types::PageInfo::has_vector_graphics).skip_if_false().or_default_in_array());

template <>
inline constexpr auto record_table<types::PageStructure> = record<types::PageStructure>(
    "PageStructure", field("total_count", &types::PageStructure::total_count),
    field("unit_type", &types::PageStructure::unit_type),
    field("boundaries", &types::PageStructure::boundaries).skip_if_absent(),
    field("pages", &types::PageStructure::pages).skip_if_absent());

template <>
inline constexpr auto record_table<types::ErrorMetadata> = record<types::ErrorMetadata>(
    "ErrorMetadata", field("error_type", &types::ErrorMetadata::error_type),
    field("message", &types::ErrorMetadata::message));

template <>
inline constexpr auto record_table<types::Metadata> = record<types::Metadata>(
    "Metadata", field("title", &types::Metadata::title).skip_if_absent(),
    field("subject", &types::Metadata::subject).skip_if_absent(),
    field("authors", &types::Metadata::authors).skip_if_absent(),
    field("keywords", &types::Metadata::keywords).skip_if_absent(),
    field("language", &types::Metadata::language).skip_if_absent(),
    field("created_at", &types::Metadata::created_at).skip_if_absent(),
    field("modified_at", &types::Metadata::modified_at).skip_if_absent(),
    field("created_by", &types::Metadata::created_by).skip_if_absent(),
    field("modified_by", &types::Metadata::modified_by).skip_if_absent(),
    field("pages", &types::Metadata::pages).skip_if_absent(), field("format", &types::Metadata::format).skip_if_absent(),
    field("image_preprocessing", &types::Metadata::image_preprocessing).skip_if_absent(),
    field("json_schema", &types::Metadata::json_schema).skip_if_absent(),
    field("error", &types::Metadata::error).skip_if_absent(),
    field("extraction_duration_ms", &types::Metadata::extraction_duration_ms).skip_if_absent(),
    field("category", &types::Metadata::category).skip_if_absent(),
    field("tags", &types::Metadata::tags).skip_if_absent(),
    field("document_version", &types::Metadata::document_version).skip_if_absent(),
    field("abstract_text", &types::Metadata::abstract_text).skip_if_absent(),
    field("output_format", &types::Metadata::output_format).skip_if_absent(),
    field("ocr_used", &types::Metadata::ocr_used).or_default_in_array(),
    field("additional", &types::Metadata::additional).skip_if_empty().or_default_in_array());

}  // namespace zembra::codec
