#pragma once

// Settings of the late-interaction (multi-vector) and sparse embedding models that chunking could
// use. The library computes no embeddings: the records are carried, copied and written only.
// Their optional fields are left out when absent, in JSON and in the positional MessagePack form;
// a custom model's `additional_files` is also left out when empty.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zembra/codec/record.hpp"
#include "zembra/core/config/features.hpp"

namespace zembra::core::config {

// The model of a late-interaction or sparse embedding, tagged by "type". Both settings records
// name their model with this one type: their alternatives and forms are the same.
struct LocalModelType {
  struct Preset {
    std::string name;
    bool operator==(const Preset&) const = default;
  };
  struct Custom {
    std::string model_id;
    std::optional<std::string> model_file;
    std::vector<std::string> additional_files;
    std::optional<std::int64_t> max_length;
    bool operator==(const Custom&) const = default;
  };
  struct Plugin {
    std::string name;
    bool operator==(const Plugin&) const = default;
  };
  std::variant<Preset, Custom, Plugin> choice;

  bool operator==(const LocalModelType&) const = default;
};

namespace late_interaction {

using LateInteractionModelType = LocalModelType;

struct LateInteractionConfig {
  LateInteractionModelType model;
  std::uint64_t batch_size = 0;
  std::uint64_t max_length = 0;
  std::uint64_t query_max_length = 0;
  bool show_download_progress = false;
  std::optional<std::filesystem::path> cache_dir;
  std::optional<AccelerationConfig> acceleration;
  std::optional<std::uint64_t> max_embed_duration_secs;

  bool operator==(const LateInteractionConfig&) const = default;
};

}  // namespace late_interaction

namespace sparse_embedding {

using SparseEmbeddingModelType = LocalModelType;

struct SparseEmbeddingConfig {
  SparseEmbeddingModelType model;
  std::uint64_t batch_size = 0;
  std::uint64_t max_length = 0;
  bool show_download_progress = false;
  std::optional<std::filesystem::path> cache_dir;
  std::optional<AccelerationConfig> acceleration;
  std::optional<std::uint64_t> max_embed_duration_secs;

  bool operator==(const SparseEmbeddingConfig&) const = default;
};

}  // namespace sparse_embedding

}  // namespace zembra::core::config

namespace zembra::codec {

template <>
inline constexpr auto record_table<core::config::LocalModelType::Preset> =
    record<core::config::LocalModelType::Preset>("LocalModelType::Preset",
                                                 field("name", &config_tables::LocalModelType::Preset::name))
        .variant()
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::LocalModelType::Custom> =
    record<core::config::LocalModelType::Custom>(
        "LocalModelType::Custom", field("model_id", &config_tables::LocalModelType::Custom::model_id),
        field("model_file", &config_tables::LocalModelType::Custom::model_file).skip_if_absent(),
        field("additional_files", &config_tables::LocalModelType::Custom::additional_files).skip_if_empty(),
        field("max_length", &config_tables::LocalModelType::Custom::max_length).skip_if_absent())
        .variant()
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::LocalModelType::Plugin> =
    record<core::config::LocalModelType::Plugin>("LocalModelType::Plugin",
                                                 field("name", &config_tables::LocalModelType::Plugin::name))
        .variant()
        .positional_without_skipped();

template <>
inline constexpr auto union_table<core::config::LocalModelType> =
    tagged_union("LocalModelType", "type", &config_tables::LocalModelType::choice, {"preset", "custom", "plugin"});

template <>
inline constexpr auto record_table<core::config::late_interaction::LateInteractionConfig> =
    record<core::config::late_interaction::LateInteractionConfig>(
        "LateInteractionConfig",
        field("model", &config_tables::late_interaction::LateInteractionConfig::model),
        field("batch_size", &config_tables::late_interaction::LateInteractionConfig::batch_size),
        field("max_length", &config_tables::late_interaction::LateInteractionConfig::max_length),
        field("query_max_length", &config_tables::late_interaction::LateInteractionConfig::query_max_length),
        field("show_download_progress",
              &config_tables::late_interaction::LateInteractionConfig::show_download_progress),
        field("cache_dir", &config_tables::late_interaction::LateInteractionConfig::cache_dir).skip_if_absent(),
        field("acceleration", &config_tables::late_interaction::LateInteractionConfig::acceleration)
            .skip_if_absent(),
        field("max_embed_duration_secs",
              &config_tables::late_interaction::LateInteractionConfig::max_embed_duration_secs)
            .skip_if_absent())
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::sparse_embedding::SparseEmbeddingConfig> =
    record<core::config::sparse_embedding::SparseEmbeddingConfig>(
        "SparseEmbeddingConfig",
        field("model", &config_tables::sparse_embedding::SparseEmbeddingConfig::model),
        field("batch_size", &config_tables::sparse_embedding::SparseEmbeddingConfig::batch_size),
        field("max_length", &config_tables::sparse_embedding::SparseEmbeddingConfig::max_length),
        field("show_download_progress",
              &config_tables::sparse_embedding::SparseEmbeddingConfig::show_download_progress),
        field("cache_dir", &config_tables::sparse_embedding::SparseEmbeddingConfig::cache_dir).skip_if_absent(),
        field("acceleration", &config_tables::sparse_embedding::SparseEmbeddingConfig::acceleration)
            .skip_if_absent(),
        field("max_embed_duration_secs",
              &config_tables::sparse_embedding::SparseEmbeddingConfig::max_embed_duration_secs)
            .skip_if_absent())
        .positional_without_skipped();

}  // namespace zembra::codec
