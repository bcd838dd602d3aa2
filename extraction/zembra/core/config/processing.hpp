#pragma once

// Chunking, embedding and post-processing settings. The library neither chunks nor embeds: a
// present ChunkingConfig only switches page tracking on and adds a warning; its fields are
// carried, copied and written. PostProcessorConfig decides which post-processors run.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "zembra/codec/record.hpp"
#include "zembra/core/config/embedding_models.hpp"
#include "zembra/core/config/features.hpp"
#include "zembra/core/config/llm.hpp"

namespace zembra::core::config {

enum class ChunkerType : std::uint8_t { Text, Markdown, Yaml, Semantic };
enum class TableChunkingMode : std::uint8_t { Split, RepeatHeader };
enum class BreadcrumbTarget : std::uint8_t { Content, Metadata };

// The unit of chunk sizes, tagged by "type"; characters are the only unit.
struct ChunkSizing {
  struct Characters {
    bool operator==(const Characters&) const = default;
  };
  std::variant<Characters> choice;

  bool operator==(const ChunkSizing&) const = default;
};

// The dense embedding model, tagged by "type".
struct EmbeddingModelType {
  struct Preset {
    std::string name;
    bool operator==(const Preset&) const = default;
  };
  struct Custom {
    std::string model_id;
    std::uint64_t dimensions = 0;
    bool operator==(const Custom&) const = default;
  };
  struct Llm {
    llm::LlmConfig llm;
    bool operator==(const Llm&) const = default;
  };
  struct Plugin {
    std::string name;
    bool operator==(const Plugin&) const = default;
  };
  std::variant<Preset, Custom, Llm, Plugin> choice;

  bool operator==(const EmbeddingModelType&) const = default;
};

struct EmbeddingConfig {
  EmbeddingModelType model;
  bool normalize = false;
  std::uint64_t batch_size = 0;
  bool show_download_progress = false;
  std::optional<std::filesystem::path> cache_dir;
  std::optional<AccelerationConfig> acceleration;
  std::optional<std::uint64_t> max_embed_duration_secs;
  std::optional<std::uint64_t> max_sequence_length;

  bool operator==(const EmbeddingConfig&) const = default;
};

struct ChunkingConfig {
  std::uint64_t max_chars = 0;
  std::uint64_t max_overlap = 0;
  bool trim = false;
  ChunkerType chunker_type = ChunkerType::Text;
  std::optional<EmbeddingConfig> embedding;
  std::optional<sparse_embedding::SparseEmbeddingConfig> sparse_embedding;
  std::optional<late_interaction::LateInteractionConfig> late_interaction;
  std::optional<std::string> preset;
  ChunkSizing sizing;
  bool prepend_heading_context = false;
  std::optional<float> topic_threshold;
  TableChunkingMode table_chunking = TableChunkingMode::Split;
  BreadcrumbTarget breadcrumb_target = BreadcrumbTarget::Content;

  bool operator==(const ChunkingConfig&) const = default;
};

struct PostProcessorConfig {
  bool enabled = true;
  std::optional<std::vector<std::string>> enabled_processors;
  std::optional<std::vector<std::string>> disabled_processors;
  // Precomputed name sets, kept with the record but never written. When present they decide in
  // place of the lists.
  std::optional<std::unordered_set<std::string>> enabled_set;
  std::optional<std::unordered_set<std::string>> disabled_set;

  bool operator==(const PostProcessorConfig&) const = default;
};

// Whether the post-processor `name` runs under `config`: no record runs everything; otherwise the
// enabled set, the disabled set, the enabled list and the disabled list decide, the first present
// one in that order. Names compare byte for byte.
bool should_processor_run(const std::optional<PostProcessorConfig>& config, std::string_view name);

}  // namespace zembra::core::config

namespace zembra::codec {

template <>
inline constexpr auto enum_table<core::config::ChunkerType> =
    enumeration<core::config::ChunkerType>("ChunkerType", {"text", "markdown", "yaml", "semantic"});
template <>
inline constexpr auto enum_table<core::config::TableChunkingMode> =
    enumeration<core::config::TableChunkingMode>("TableChunkingMode", {"split", "repeat_header"});
template <>
inline constexpr auto enum_table<core::config::BreadcrumbTarget> =
    enumeration<core::config::BreadcrumbTarget>("BreadcrumbTarget", {"content", "metadata"});

template <>
inline constexpr auto record_table<core::config::ChunkSizing::Characters> =
    record<core::config::ChunkSizing::Characters>("ChunkSizing::Characters").variant();
template <>
inline constexpr auto union_table<core::config::ChunkSizing> =
    tagged_union("ChunkSizing", "type", &config_tables::ChunkSizing::choice, {"characters"});

template <>
inline constexpr auto record_table<core::config::EmbeddingModelType::Preset> =
    record<core::config::EmbeddingModelType::Preset>("EmbeddingModelType::Preset",
                                                     field("name", &config_tables::EmbeddingModelType::Preset::name))
        .variant()
        .positional_without_skipped();
template <>
inline constexpr auto record_table<core::config::EmbeddingModelType::Custom> =
    record<core::config::EmbeddingModelType::Custom>(
        "EmbeddingModelType::Custom", field("model_id", &config_tables::EmbeddingModelType::Custom::model_id),
        field("dimensions", &config_tables::EmbeddingModelType::Custom::dimensions))
        .variant()
        .positional_without_skipped();
template <>
inline constexpr auto record_table<core::config::EmbeddingModelType::Llm> =
    record<core::config::EmbeddingModelType::Llm>("EmbeddingModelType::Llm",
                                                  field("llm", &config_tables::EmbeddingModelType::Llm::llm))
        .variant()
        .positional_without_skipped();
template <>
inline constexpr auto record_table<core::config::EmbeddingModelType::Plugin> =
    record<core::config::EmbeddingModelType::Plugin>("EmbeddingModelType::Plugin",
                                                     field("name", &config_tables::EmbeddingModelType::Plugin::name))
        .variant()
        .positional_without_skipped();
template <>
inline constexpr auto union_table<core::config::EmbeddingModelType> =
    tagged_union("EmbeddingModelType", "type", &config_tables::EmbeddingModelType::choice,
                 {"preset", "custom", "llm", "plugin"});

template <>
inline constexpr auto record_table<core::config::EmbeddingConfig> =
    record<core::config::EmbeddingConfig>(
        "EmbeddingConfig", field("model", &config_tables::EmbeddingConfig::model),
        field("normalize", &config_tables::EmbeddingConfig::normalize),
        field("batch_size", &config_tables::EmbeddingConfig::batch_size),
        field("show_download_progress", &config_tables::EmbeddingConfig::show_download_progress),
        field("cache_dir", &config_tables::EmbeddingConfig::cache_dir).skip_if_absent(),
        field("acceleration", &config_tables::EmbeddingConfig::acceleration).skip_if_absent(),
        field("max_embed_duration_secs", &config_tables::EmbeddingConfig::max_embed_duration_secs).skip_if_absent(),
        field("max_sequence_length", &config_tables::EmbeddingConfig::max_sequence_length).skip_if_absent())
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::ChunkingConfig> =
    record<core::config::ChunkingConfig>(
        "ChunkingConfig", field("max_chars", &config_tables::ChunkingConfig::max_chars),
        field("max_overlap", &config_tables::ChunkingConfig::max_overlap),
        field("trim", &config_tables::ChunkingConfig::trim),
        field("chunker_type", &config_tables::ChunkingConfig::chunker_type),
        field("embedding", &config_tables::ChunkingConfig::embedding).skip_if_absent(),
        field("sparse_embedding", &config_tables::ChunkingConfig::sparse_embedding).skip_if_absent(),
        field("late_interaction", &config_tables::ChunkingConfig::late_interaction).skip_if_absent(),
        field("preset", &config_tables::ChunkingConfig::preset).skip_if_absent(),
        field("sizing", &config_tables::ChunkingConfig::sizing),
        field("prepend_heading_context", &config_tables::ChunkingConfig::prepend_heading_context),
        field("topic_threshold", &config_tables::ChunkingConfig::topic_threshold).skip_if_absent(),
        field("table_chunking", &config_tables::ChunkingConfig::table_chunking),
        field("breadcrumb_target", &config_tables::ChunkingConfig::breadcrumb_target))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::PostProcessorConfig> =
    record<core::config::PostProcessorConfig>(
        "PostProcessorConfig", field("enabled", &config_tables::PostProcessorConfig::enabled),
        field("enabled_processors", &config_tables::PostProcessorConfig::enabled_processors),
        field("disabled_processors", &config_tables::PostProcessorConfig::disabled_processors))
        .positional_without_skipped();

}  // namespace zembra::codec
