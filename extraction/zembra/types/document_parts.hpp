#pragma once

// The records an extracted document and an internal document share: tables, formulas, links,
// pages with their hierarchy and layout regions, language-model usage, image kinds and counts.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zembra/codec/record.hpp"
#include "zembra/types/bounding_box.hpp"
#include "zembra/types/pending_records.hpp"

namespace zembra::types {

struct ExtractedDocument;

struct Table {
  std::vector<std::vector<std::string>> cells;  // row by row; rows need not have equal lengths
  std::string markdown;
  std::uint32_t page_number = 0;                // from 1; 0 when the producer had no page
  std::optional<BoundingBox> bounding_box;
  std::optional<std::string> table_id;
  std::optional<std::vector<std::string>> columns;

  bool operator==(const Table&) const = default;
};

struct Formula {
  std::string latex;
  std::optional<BoundingBox> bbox;
  std::optional<std::uint32_t> page;

  bool operator==(const Formula&) const = default;
};

enum class UriKind : std::uint8_t { Hyperlink, Image, Anchor, Citation, Reference, Email };

// One link or reference found in a document.
struct ExtractedUri {
  std::string url;
  std::optional<std::string> label;
  std::optional<std::uint32_t> page;
  UriKind kind = UriKind::Hyperlink;

  bool operator==(const ExtractedUri&) const = default;
};

struct DocumentCounts {
  std::uint64_t pages = 0;
  std::uint64_t tables = 0;
  std::uint64_t images = 0;

  bool operator==(const DocumentCounts&) const = default;
};

struct LlmUsage {
  std::string model;
  std::string source;
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  std::optional<std::uint64_t> total_tokens;
  std::optional<double> estimated_cost;
  std::optional<std::string> finish_reason;

  bool operator==(const LlmUsage&) const = default;
};

struct HierarchicalBlock {
  std::string text;
  float font_size = 0;
  std::string level;  // "h1", ...
  std::optional<std::array<float, 4>> bbox;  // four single-precision numbers, not a BoundingBox

  bool operator==(const HierarchicalBlock&) const = default;
};

struct PageHierarchy {
  std::uint32_t block_count = 0;
  std::vector<HierarchicalBlock> blocks;

  bool operator==(const PageHierarchy&) const = default;
};

struct LayoutRegion {
  std::string class_name;
  double confidence = 0;
  BoundingBox bounding_box;
  double area_fraction = 0;

  bool operator==(const LayoutRegion&) const = default;
};

// The content of one page. Its tables are shared read-only: a copy of the page shares them.
struct PageContent {
  std::uint32_t page_number = 0;
  std::string content;
  std::vector<std::shared_ptr<const Table>> tables;
  std::vector<std::uint32_t> image_indices;  // positions in the document's images
  std::optional<PageHierarchy> hierarchy;
  std::optional<bool> is_blank;
  std::optional<std::vector<LayoutRegion>> layout_regions;
  std::optional<std::string> speaker_notes;
  std::optional<std::string> section_name;
  std::optional<std::string> sheet_name;

  // Equal fields, the tables compared by content.
  bool operator==(const PageContent& other) const;
};

enum class ImageKind : std::uint8_t {
  Photograph, Diagram, Chart, Drawing, TextBlock, Decoration, Logo, Icon, TileFragment, Mask, PageRaster, Unknown,
};

inline bool PageContent::operator==(const PageContent& other) const {
  if (tables.size() != other.tables.size()) return false;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const Table* a = tables[i].get();
    const Table* b = other.tables[i].get();
    if (a != b && (!a || !b || !(*a == *b))) return false;
  }
  return page_number == other.page_number && content == other.content && image_indices == other.image_indices &&
         hierarchy == other.hierarchy && is_blank == other.is_blank && layout_regions == other.layout_regions &&
         speaker_notes == other.speaker_notes && section_name == other.section_name && sheet_name == other.sheet_name;
}

}  // namespace zembra::types

namespace zembra::codec {

template <>
inline constexpr auto record_table<types::Table> = record<types::Table>(
    "Table", field("cells", &types::Table::cells), field("markdown", &types::Table::markdown),
    field("page_number", &types::Table::page_number),
    field("bounding_box", &types::Table::bounding_box).skip_if_absent().or_default_in_array(),
    field("table_id", &types::Table::table_id).skip_if_absent().or_default_in_array(),
    field("columns", &types::Table::columns).skip_if_absent().or_default_in_array());

template <>
inline constexpr auto record_table<types::Formula> = record<types::Formula>(
    "Formula", field("latex", &types::Formula::latex),
    field("bbox", &types::Formula::bbox).skip_if_absent().or_default_in_array(),
    field("page", &types::Formula::page).skip_if_absent().or_default_in_array());

template <>
inline constexpr auto enum_table<types::UriKind> = enumeration<types::UriKind>(
    "UriKind", {"hyperlink", "image", "anchor", "citation", "reference", "email"});

template <>
inline constexpr auto record_table<types::ExtractedUri> = record<types::ExtractedUri>(
    "ExtractedUri", field("url", &types::ExtractedUri::url),
    field("label", &types::ExtractedUri::label).skip_if_absent(),
    field("page", &types::ExtractedUri::page).skip_if_absent(), field("kind", &types::ExtractedUri::kind));

template <>
inline constexpr auto record_table<types::DocumentCounts> = record<types::DocumentCounts>(
    "DocumentCounts", field("pages", &types::DocumentCounts::pages), field("tables", &types::DocumentCounts::tables),
    field("images", &types::DocumentCounts::images));

template <>
inline constexpr auto record_table<types::LlmUsage> = record<types::LlmUsage>(
    "LlmUsage", field("model", &types::LlmUsage::model), field("source", &types::LlmUsage::source),
    field("input_tokens", &types::LlmUsage::input_tokens).skip_if_absent(),
    field("output_tokens", &types::LlmUsage::output_tokens).skip_if_absent(),
    field("total_tokens", &types::LlmUsage::total_tokens).skip_if_absent(),
    field("estimated_cost", &types::LlmUsage::estimated_cost).skip_if_absent(),
    field("finish_reason", &types::LlmUsage::finish_reason).skip_if_absent());

template <>
inline constexpr auto record_table<types::HierarchicalBlock> = record<types::HierarchicalBlock>(
    "HierarchicalBlock", field("text", &types::HierarchicalBlock::text),
    field("font_size", &types::HierarchicalBlock::font_size), field("level", &types::HierarchicalBlock::level),
    field("bbox", &types::HierarchicalBlock::bbox).skip_if_absent());

template <>
inline constexpr auto record_table<types::PageHierarchy> = record<types::PageHierarchy>(
    "PageHierarchy", field("block_count", &types::PageHierarchy::block_count),
    field("blocks", &types::PageHierarchy::blocks).skip_if_empty().or_default_in_array());

template <>
inline constexpr auto record_table<types::LayoutRegion> = record<types::LayoutRegion>(
    "LayoutRegion", field("class_name", &types::LayoutRegion::class_name).alias("class"),
    field("confidence", &types::LayoutRegion::confidence),
    field("bounding_box", &types::LayoutRegion::bounding_box),
    field("area_fraction", &types::LayoutRegion::area_fraction));

template <>
inline constexpr auto record_table<types::PageContent> = record<types::PageContent>(
    "PageContent", field("page_number", &types::PageContent::page_number),
    field("content", &types::PageContent::content),
    field("tables", &types::PageContent::tables).skip_if_empty().or_default_in_array(),
    field("image_indices", &types::PageContent::image_indices).skip_if_empty().or_default_in_array(),
    field("hierarchy", &types::PageContent::hierarchy).skip_if_absent(),
    field("is_blank", &types::PageContent::is_blank).skip_if_absent(),
    field("layout_regions", &types::PageContent::layout_regions).skip_if_absent(),
    field("speaker_notes", &types::PageContent::speaker_notes).skip_if_absent(),
    field("section_name", &types::PageContent::section_name).skip_if_absent(),
    field("sheet_name", &types::PageContent::sheet_name).skip_if_absent());

template <>
inline constexpr auto enum_table<types::ImageKind> = enumeration<types::ImageKind>(
    "ImageKind", {"photograph", "diagram", "chart", "drawing", "text_block", "decoration", "logo", "icon",
                  "tile_fragment", "mask", "page_raster", "unknown"});

}  // namespace zembra::codec
