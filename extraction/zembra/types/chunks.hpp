#pragma once

// Retrieval chunks of a document's text: the chunk's text and kind, its embeddings, and where it
// lies (bytes, pages, headings, images, structure nodes).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zembra/codec/record.hpp"
#include "zembra/types/bounding_box.hpp"
#include "zembra/types/embeddings.hpp"
#include "zembra/types/pending_records.hpp"

namespace zembra::types {

enum class ChunkType : std::uint8_t {
  Heading, PartyList, Definitions, OperativeClause, SignatureBlock, Schedule, TableLike, Formula, CodeBlock, Function,
  Class, Module, Image, OrgChart, Diagram, Unknown,
};

struct HeadingLevel {
  std::uint8_t level = 0;
  std::string text;

  bool operator==(const HeadingLevel&) const = default;
};

struct HeadingContext {
  std::vector<HeadingLevel> headings;

  bool operator==(const HeadingContext&) const = default;
};

struct PageSpan {
  std::uint32_t page = 0;
  std::optional<BoundingBox> bbox;

  bool operator==(const PageSpan&) const = default;
};

struct ChunkMetadata {
  std::uint64_t byte_start = 0;
  std::uint64_t byte_end = 0;
  std::optional<std::uint64_t> token_count;
  std::uint64_t chunk_index = 0;
  std::uint64_t total_chunks = 0;
  std::optional<std::uint32_t> first_page;
  std::optional<std::uint32_t> last_page;
  std::optional<HeadingContext> heading_context;
  std::vector<std::string> heading_path;
  std::vector<std::uint32_t> image_indices;
  std::vector<std::string> node_ids;
  std::vector<PageSpan> page_spans;
  std::vector<ClassificationLabel> classifications;

  bool operator==(const ChunkMetadata&) const = default;
};

struct Chunk {
  std::string content;
  ChunkType chunk_type = ChunkType::Unknown;
  std::optional<std::vector<float>> embedding;
  std::optional<SparseEmbedding> sparse_embedding;
  std::optional<MultiVectorEmbedding> late_interaction;
  ChunkMetadata metadata;

  bool operator==(const Chunk&) const = default;
};

}  // namespace zembra::types

namespace zembra::codec {

template <>
inline constexpr auto enum_table<types::ChunkType> = enumeration<types::ChunkType>(
    "ChunkType", {"heading", "party_list", "definitions", "operative_clause", "signature_block", "schedule",
                  "table_like", "formula", "code_block", "function", "class", "module", "image", "org_chart",
                  "diagram", "unknown"});

template <>
inline constexpr auto record_table<types::HeadingLevel> = record<types::HeadingLevel>(
    "HeadingLevel", field("level", &types::HeadingLevel::level), field("text", &types::HeadingLevel::text));

template <>
inline constexpr auto record_table<types::HeadingContext> =
    record<types::HeadingContext>("HeadingContext", field("headings", &types::HeadingContext::headings));

template <>
inline constexpr auto record_table<types::PageSpan> = record<types::PageSpan>(
    "PageSpan", field("page", &types::PageSpan::page), field("bbox", &types::PageSpan::bbox).skip_if_absent());

template <>
inline constexpr auto record_table<types::ChunkMetadata> = record<types::ChunkMetadata>(
    "ChunkMetadata", field("byte_start", &types::ChunkMetadata::byte_start),
    field("byte_end", &types::ChunkMetadata::byte_end),
    field("token_count", &types::ChunkMetadata::token_count).skip_if_absent(),
    field("chunk_index", &types::ChunkMetadata::chunk_index),
    field("total_chunks", &types::ChunkMetadata::total_chunks),
    field("first_page", &types::ChunkMetadata::first_page).skip_if_absent(),
    field("last_page", &types::ChunkMetadata::last_page).skip_if_absent(),
    field("heading_context", &types::ChunkMetadata::heading_context).skip_if_absent().or_default_in_array(),
    field("heading_path", &types::ChunkMetadata::heading_path).skip_if_empty().or_default_in_array(),
    field("image_indices", &types::ChunkMetadata::image_indices).skip_if_empty().or_default_in_array(),
    field("node_ids", &types::ChunkMetadata::node_ids).skip_if_empty().or_default_in_array(),
    field("page_spans", &types::ChunkMetadata::page_spans).skip_if_empty().or_default_in_array(),
    field("classifications", &types::ChunkMetadata::classifications).skip_if_empty().or_default_in_array());

inline types::ChunkType unknown_chunk_type() { return types::ChunkType::Unknown; }

template <>
inline constexpr auto record_table<types::Chunk> = record<types::Chunk>(
    "Chunk", field("content", &types::Chunk::content),
    field("chunk_type", &types::Chunk::chunk_type).or_default_in_array().or_default(&unknown_chunk_type),
    field("embedding", &types::Chunk::embedding).skip_if_absent(),
    field("sparse_embedding", &types::Chunk::sparse_embedding).skip_if_absent().or_default_in_array(),
    field("late_interaction", &types::Chunk::late_interaction).skip_if_absent().or_default_in_array(),
    field("metadata", &types::Chunk::metadata));

}  // namespace zembra::codec
