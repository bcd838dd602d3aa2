#pragma once

// The records an extracted document and an internal document share: tables, formulas, images,
// links, pages, usage records and counts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zembra/types/bounding_box.hpp"
#include "zembra/types/pending_records.hpp"

namespace zembra::types {

struct ExtractedDocument;

struct Table {
  std::vector<std::vector<std::string>> cells;  // row by row
  std::string markdown;
  std::uint32_t page_number = 0;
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
  struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Box&) const = default;
  };
  std::string text;
  float font_size = 0;
  std::string level;  // "h1", ...
  std::optional<Box> bbox;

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

// The content of one page. Its tables are the document's own records, shared read-only.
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
};

enum class ImageKind : std::uint8_t {
  Photograph, Diagram, Chart, Drawing, TextBlock, Decoration, Logo, Icon, TileFragment, Mask, PageRaster, Unknown,
};

}  // namespace zembra::types
