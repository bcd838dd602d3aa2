#pragma once

// OCR settings of the extraction configuration. The library has no OCR back end: besides the
// OCR switch check, nothing reads these records; they are carried, copied and written.
//
// `tessdata` is kept in memory only: it is not part of the written forms (the file cache mixes
// it into its key separately, in key order, hence the sorted map).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zembra/codec/json_value.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/core/config/features.hpp"
#include "zembra/core/config/llm.hpp"
#include "zembra/types/formats.hpp"

namespace zembra::core::config {

struct OcrQualityThresholds {
  std::uint64_t min_total_non_whitespace = 0;
  double min_non_whitespace_per_page = 0;
  std::uint64_t min_meaningful_word_len = 0;
  std::uint64_t min_meaningful_words = 0;
  double min_alnum_ratio = 0;
  std::uint64_t min_garbage_chars = 0;
  double max_fragmented_word_ratio = 0;
  double critical_fragmented_word_ratio = 0;
  double max_ocr_output_fragmented_word_ratio = 0;
  double min_ocr_mean_confidence = 0;
  std::uint64_t min_words_for_ocr_output_check = 0;
  double max_ocr_output_dict_invalid_word_ratio = 0;
  double min_avg_word_length = 0;
  std::uint64_t min_words_for_avg_length_check = 0;
  double min_consecutive_repeat_ratio = 0;
  std::uint64_t min_words_for_repeat_check = 0;
  std::uint64_t substantive_min_chars = 0;
  std::uint64_t non_text_min_chars = 0;
  double alnum_ws_ratio_threshold = 0;
  double pipeline_min_quality = 0;
  double min_undecodable_ratio = 0;
  bool enable_provenance_ocr_routing = false;
  double min_provenance_fallback_ratio = 0;

  bool operator==(const OcrQualityThresholds&) const = default;
};

struct OcrPipelineStage {
  std::string backend;
  std::uint32_t priority = 0;
  std::optional<std::vector<std::string>> language;
  std::optional<types::TesseractConfig> tesseract_config;  // left out when absent, unlike OcrConfig's
  std::optional<codec::JsonValue> paddle_ocr_config;
  std::optional<llm::LlmConfig> vlm_config;
  std::optional<codec::JsonValue> backend_options;

  bool operator==(const OcrPipelineStage&) const = default;
};

struct OcrPipelineConfig {
  std::vector<OcrPipelineStage> stages;
  OcrQualityThresholds quality_thresholds;

  bool operator==(const OcrPipelineConfig&) const = default;
};

// When a vision-language model is used, tagged by "mode".
struct VlmFallbackPolicy {
  struct Disabled {
    bool operator==(const Disabled&) const = default;
  };
  struct OnLowQuality {
    double quality_threshold = 0;
    bool operator==(const OnLowQuality&) const = default;
  };
  struct Always {
    bool operator==(const Always&) const = default;
  };
  std::variant<Disabled, OnLowQuality, Always> choice;

  bool operator==(const VlmFallbackPolicy&) const = default;
};

// When OCR is applied, tagged by "mode"; "auto" by default.
struct OcrStrategy {
  struct Auto {
    bool operator==(const Auto&) const = default;
  };
  struct ScannedPages {
    double min_confidence = 0;
    bool operator==(const ScannedPages&) const = default;
  };
  std::variant<Auto, ScannedPages> choice;

  bool is_scanned_pages() const { return std::holds_alternative<ScannedPages>(choice); }
  bool operator==(const OcrStrategy&) const = default;
};

struct OcrConfig {
  bool enabled = false;
  std::string backend;
  std::vector<std::string> language;
  std::optional<types::TesseractConfig> tesseract_config;
  std::optional<OutputFormat> output_format;
  std::optional<codec::JsonValue> paddle_ocr_config;
  std::optional<codec::JsonValue> backend_options;
  std::optional<types::OcrElementConfig> element_config;
  std::optional<OcrQualityThresholds> quality_thresholds;
  std::optional<OcrPipelineConfig> pipeline;
  bool auto_rotate = false;
  VlmFallbackPolicy vlm_fallback;
  std::optional<llm::LlmConfig> vlm_config;
  std::optional<std::string> vlm_prompt;
  std::optional<std::filesystem::path> tessdata_path;
  // Not written: language data by name.
  std::map<std::string, std::string> tessdata;

  bool operator==(const OcrConfig&) const = default;
};

}  // namespace zembra::core::config

namespace zembra::codec {

template <>
inline constexpr auto record_table<core::config::OcrQualityThresholds> =
    record<core::config::OcrQualityThresholds>(
        "OcrQualityThresholds",
        field("min_total_non_whitespace", &config_tables::OcrQualityThresholds::min_total_non_whitespace),
        field("min_non_whitespace_per_page", &config_tables::OcrQualityThresholds::min_non_whitespace_per_page),
        field("min_meaningful_word_len", &config_tables::OcrQualityThresholds::min_meaningful_word_len),
        field("min_meaningful_words", &config_tables::OcrQualityThresholds::min_meaningful_words),
        field("min_alnum_ratio", &config_tables::OcrQualityThresholds::min_alnum_ratio),
        field("min_garbage_chars", &config_tables::OcrQualityThresholds::min_garbage_chars),
        field("max_fragmented_word_ratio", &config_tables::OcrQualityThresholds::max_fragmented_word_ratio),
        field("critical_fragmented_word_ratio", &config_tables::OcrQualityThresholds::critical_fragmented_word_ratio),
        field("max_ocr_output_fragmented_word_ratio",
              &config_tables::OcrQualityThresholds::max_ocr_output_fragmented_word_ratio),
        field("min_ocr_mean_confidence", &config_tables::OcrQualityThresholds::min_ocr_mean_confidence),
        field("min_words_for_ocr_output_check", &config_tables::OcrQualityThresholds::min_words_for_ocr_output_check),
        field("max_ocr_output_dict_invalid_word_ratio",
              &config_tables::OcrQualityThresholds::max_ocr_output_dict_invalid_word_ratio),
        field("min_avg_word_length", &config_tables::OcrQualityThresholds::min_avg_word_length),
        field("min_words_for_avg_length_check", &config_tables::OcrQualityThresholds::min_words_for_avg_length_check),
        field("min_consecutive_repeat_ratio", &config_tables::OcrQualityThresholds::min_consecutive_repeat_ratio),
        field("min_words_for_repeat_check", &config_tables::OcrQualityThresholds::min_words_for_repeat_check),
        field("substantive_min_chars", &config_tables::OcrQualityThresholds::substantive_min_chars),
        field("non_text_min_chars", &config_tables::OcrQualityThresholds::non_text_min_chars),
        field("alnum_ws_ratio_threshold", &config_tables::OcrQualityThresholds::alnum_ws_ratio_threshold),
        field("pipeline_min_quality", &config_tables::OcrQualityThresholds::pipeline_min_quality),
        field("min_undecodable_ratio", &config_tables::OcrQualityThresholds::min_undecodable_ratio),
        field("enable_provenance_ocr_routing", &config_tables::OcrQualityThresholds::enable_provenance_ocr_routing),
        field("min_provenance_fallback_ratio", &config_tables::OcrQualityThresholds::min_provenance_fallback_ratio))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::OcrPipelineStage> =
    record<core::config::OcrPipelineStage>(
        "OcrPipelineStage", field("backend", &config_tables::OcrPipelineStage::backend),
        field("priority", &config_tables::OcrPipelineStage::priority),
        field("language", &config_tables::OcrPipelineStage::language).skip_if_absent(),
        field("tesseract_config", &config_tables::OcrPipelineStage::tesseract_config).skip_if_absent(),
        field("paddle_ocr_config", &config_tables::OcrPipelineStage::paddle_ocr_config).skip_if_absent(),
        field("vlm_config", &config_tables::OcrPipelineStage::vlm_config).skip_if_absent(),
        field("backend_options", &config_tables::OcrPipelineStage::backend_options).skip_if_absent())
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::OcrPipelineConfig> =
    record<core::config::OcrPipelineConfig>(
        "OcrPipelineConfig", field("stages", &config_tables::OcrPipelineConfig::stages),
        field("quality_thresholds", &config_tables::OcrPipelineConfig::quality_thresholds))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::VlmFallbackPolicy::Disabled> =
    record<core::config::VlmFallbackPolicy::Disabled>("VlmFallbackPolicy::Disabled").variant();
template <>
inline constexpr auto record_table<core::config::VlmFallbackPolicy::OnLowQuality> =
    record<core::config::VlmFallbackPolicy::OnLowQuality>(
        "VlmFallbackPolicy::OnLowQuality",
        field("quality_threshold", &config_tables::VlmFallbackPolicy::OnLowQuality::quality_threshold))
        .variant();
template <>
inline constexpr auto record_table<core::config::VlmFallbackPolicy::Always> =
    record<core::config::VlmFallbackPolicy::Always>("VlmFallbackPolicy::Always").variant();
template <>
inline constexpr auto union_table<core::config::VlmFallbackPolicy> =
    tagged_union("VlmFallbackPolicy", "mode", &config_tables::VlmFallbackPolicy::choice,
                 {"disabled", "on_low_quality", "always"});

template <>
inline constexpr auto record_table<core::config::OcrStrategy::Auto> =
    record<core::config::OcrStrategy::Auto>("OcrStrategy::Auto").variant();
template <>
inline constexpr auto record_table<core::config::OcrStrategy::ScannedPages> =
    record<core::config::OcrStrategy::ScannedPages>(
        "OcrStrategy::ScannedPages",
        field("min_confidence", &config_tables::OcrStrategy::ScannedPages::min_confidence))
        .variant();
template <>
inline constexpr auto union_table<core::config::OcrStrategy> =
    tagged_union("OcrStrategy", "mode", &config_tables::OcrStrategy::choice, {"auto", "scanned_pages"});

template <>
inline constexpr auto record_table<core::config::OcrConfig> =
    record<core::config::OcrConfig>(
        "OcrConfig", field("enabled", &config_tables::OcrConfig::enabled),
        field("backend", &config_tables::OcrConfig::backend), field("language", &config_tables::OcrConfig::language),
        field("tesseract_config", &config_tables::OcrConfig::tesseract_config),
        field("output_format", &config_tables::OcrConfig::output_format),
        field("paddle_ocr_config", &config_tables::OcrConfig::paddle_ocr_config).skip_if_absent(),
        field("backend_options", &config_tables::OcrConfig::backend_options).skip_if_absent(),
        field("element_config", &config_tables::OcrConfig::element_config).skip_if_absent(),
        field("quality_thresholds", &config_tables::OcrConfig::quality_thresholds).skip_if_absent(),
        field("pipeline", &config_tables::OcrConfig::pipeline).skip_if_absent(),
        field("auto_rotate", &config_tables::OcrConfig::auto_rotate),
        field("vlm_fallback", &config_tables::OcrConfig::vlm_fallback),
        field("vlm_config", &config_tables::OcrConfig::vlm_config).skip_if_absent(),
        field("vlm_prompt", &config_tables::OcrConfig::vlm_prompt).skip_if_absent(),
        field("tessdata_path", &config_tables::OcrConfig::tessdata_path).skip_if_absent())
        .positional_without_skipped();

}  // namespace zembra::codec
