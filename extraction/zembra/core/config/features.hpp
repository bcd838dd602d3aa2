#pragma once

// The remaining feature settings of the extraction configuration: the output format, the content
// filter, themed HTML output, CSV and e-mail settings, and settings of features the library does
// not perform (acceleration, summaries, translation, page and chunk classification, captioning),
// which are only carried, copied and written.
//
// Written forms: JSON objects with the keys in field order; positional MessagePack arrays where
// a field that JSON leaves out takes no position and a field that JSON writes as null is nil.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/codec/record.hpp"
#include "zembra/types/categories.hpp"
#include "zembra/core/config/llm.hpp"

namespace zembra::core::config {

// The format of a result's text: one of the named formats, or the name of a custom renderer.
// Written as the bare name in both forms, so a custom "json" writes the same as the named one.
class OutputFormat {
 public:
  enum class Kind : std::uint8_t { Plain, Markdown, Djot, Html, Json, Structured, Doctags, Custom };

  OutputFormat() = default;
  OutputFormat(Kind kind) : kind_(kind) {}
  static OutputFormat custom(std::string name);

  Kind kind() const { return kind_; }
  // "plain", "markdown", ..., or the custom name.
  std::string_view name() const;
  bool operator==(const OutputFormat&) const = default;

 private:
  Kind kind_ = Kind::Plain;
  std::string custom_name_;
};

struct ContentFilterConfig {
  bool include_headers = false;
  bool include_footers = false;
  bool include_footnotes = false;
  bool strip_repeating_text = false;
  bool include_watermarks = false;

  bool operator==(const ContentFilterConfig&) const = default;
};

enum class HtmlTheme : std::uint8_t { Default, Github, Dark, Light, Unstyled };
// "Default", "GitHub", "Dark", "Light", "Unstyled".
std::string_view html_theme_display_name(HtmlTheme theme);

struct HtmlOutputConfig {
  std::optional<std::string> css;
  std::optional<std::filesystem::path> css_file;
  HtmlTheme theme = HtmlTheme::Default;
  std::string class_prefix;
  bool embed_css = false;

  bool operator==(const HtmlOutputConfig&) const = default;
};

struct CsvConfig {
  std::optional<std::string> delimiter;
  std::vector<std::string> comment_prefixes;

  bool operator==(const CsvConfig&) const = default;
};

struct EmailConfig {
  std::optional<std::uint32_t> msg_fallback_codepage;

  bool operator==(const EmailConfig&) const = default;
};

struct CaptioningConfig {
  llm::LlmConfig llm;
  std::optional<std::string> prompt;
  std::uint32_t min_image_area = 0;

  bool operator==(const CaptioningConfig&) const = default;
};

enum class ExecutionProviderType : std::uint8_t { Auto, Cpu, Coreml, Cuda, Tensorrt };

struct AccelerationConfig {
  ExecutionProviderType provider = ExecutionProviderType::Auto;
  std::uint32_t device_id = 0;

  bool operator==(const AccelerationConfig&) const = default;
};

using types::SummaryStrategy;

struct SummarizationConfig {
  SummaryStrategy strategy = SummaryStrategy::Extractive;
  std::optional<std::uint32_t> max_tokens;
  std::optional<llm::LlmConfig> llm;

  bool operator==(const SummarizationConfig&) const = default;
};

struct TranslationConfig {
  std::string target_lang;
  std::optional<std::string> source_lang;
  bool preserve_markup = false;
  llm::LlmConfig llm;

  bool operator==(const TranslationConfig&) const = default;
};

struct PageClassificationConfig {
  std::optional<std::string> prompt_template;
  std::vector<std::string> labels;
  bool multi_label = false;
  llm::LlmConfig llm;

  bool operator==(const PageClassificationConfig&) const = default;
};

struct ChunkClassificationDefinition {
  std::string label;
  std::string description;

  bool operator==(const ChunkClassificationDefinition&) const = default;
};

struct ChunkClassificationConfig {
  std::optional<std::string> prompt_template;
  std::vector<ChunkClassificationDefinition> definitions;
  llm::LlmConfig llm;
  std::uint64_t batch_size = 0;
  std::uint64_t max_concurrency = 0;

  bool operator==(const ChunkClassificationConfig&) const = default;
};

}  // namespace zembra::core::config

namespace zembra::codec {

template <class T>
struct ValueCodec;

template <>
struct ValueCodec<core::config::OutputFormat> {
  template <class Writer>
  static void write(Writer& writer, const core::config::OutputFormat& format) {
    writer.string(format.name());
  }
};

namespace config_tables {
using namespace zembra::core::config;
}  // namespace config_tables

template <>
inline constexpr auto record_table<core::config::ContentFilterConfig> =
    record<core::config::ContentFilterConfig>(
        "ContentFilterConfig", field("include_headers", &config_tables::ContentFilterConfig::include_headers),
        field("include_footers", &config_tables::ContentFilterConfig::include_footers),
        field("include_footnotes", &config_tables::ContentFilterConfig::include_footnotes),
        field("strip_repeating_text", &config_tables::ContentFilterConfig::strip_repeating_text),
        field("include_watermarks", &config_tables::ContentFilterConfig::include_watermarks))
        .positional_without_skipped();

template <>
inline constexpr auto enum_table<core::config::HtmlTheme> =
    enumeration<core::config::HtmlTheme>("HtmlTheme", {"default", "github", "dark", "light", "unstyled"});

template <>
inline constexpr auto record_table<core::config::HtmlOutputConfig> =
    record<core::config::HtmlOutputConfig>("HtmlOutputConfig", field("css", &config_tables::HtmlOutputConfig::css),
                                           field("css_file", &config_tables::HtmlOutputConfig::css_file),
                                           field("theme", &config_tables::HtmlOutputConfig::theme),
                                           field("class_prefix", &config_tables::HtmlOutputConfig::class_prefix),
                                           field("embed_css", &config_tables::HtmlOutputConfig::embed_css))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::CsvConfig> =
    record<core::config::CsvConfig>("CsvConfig", field("delimiter", &config_tables::CsvConfig::delimiter),
                                    field("comment_prefixes", &config_tables::CsvConfig::comment_prefixes))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::EmailConfig> =
    record<core::config::EmailConfig>(
        "EmailConfig", field("msg_fallback_codepage", &config_tables::EmailConfig::msg_fallback_codepage))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::CaptioningConfig> =
    record<core::config::CaptioningConfig>(
        "CaptioningConfig", field("llm", &config_tables::CaptioningConfig::llm),
        field("prompt", &config_tables::CaptioningConfig::prompt).skip_if_absent(),
        field("min_image_area", &config_tables::CaptioningConfig::min_image_area))
        .positional_without_skipped();

template <>
inline constexpr auto enum_table<core::config::ExecutionProviderType> =
    enumeration<core::config::ExecutionProviderType>("ExecutionProviderType",
                                                     {"auto", "cpu", "coreml", "cuda", "tensorrt"});

template <>
inline constexpr auto record_table<core::config::AccelerationConfig> =
    record<core::config::AccelerationConfig>(
        "AccelerationConfig", field("provider", &config_tables::AccelerationConfig::provider),
        field("device_id", &config_tables::AccelerationConfig::device_id))
        .positional_without_skipped();


template <>
inline constexpr auto record_table<core::config::SummarizationConfig> =
    record<core::config::SummarizationConfig>(
        "SummarizationConfig", field("strategy", &config_tables::SummarizationConfig::strategy),
        field("max_tokens", &config_tables::SummarizationConfig::max_tokens).skip_if_absent(),
        field("llm", &config_tables::SummarizationConfig::llm).skip_if_absent())
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::TranslationConfig> =
    record<core::config::TranslationConfig>(
        "TranslationConfig", field("target_lang", &config_tables::TranslationConfig::target_lang),
        field("source_lang", &config_tables::TranslationConfig::source_lang).skip_if_absent(),
        field("preserve_markup", &config_tables::TranslationConfig::preserve_markup),
        field("llm", &config_tables::TranslationConfig::llm))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::PageClassificationConfig> =
    record<core::config::PageClassificationConfig>(
        "PageClassificationConfig",
        field("prompt_template", &config_tables::PageClassificationConfig::prompt_template).skip_if_absent(),
        field("labels", &config_tables::PageClassificationConfig::labels),
        field("multi_label", &config_tables::PageClassificationConfig::multi_label),
        field("llm", &config_tables::PageClassificationConfig::llm))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::ChunkClassificationDefinition> =
    record<core::config::ChunkClassificationDefinition>(
        "ChunkClassificationDefinition", field("label", &config_tables::ChunkClassificationDefinition::label),
        field("description", &config_tables::ChunkClassificationDefinition::description))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::ChunkClassificationConfig> =
    record<core::config::ChunkClassificationConfig>(
        "ChunkClassificationConfig",
        field("prompt_template", &config_tables::ChunkClassificationConfig::prompt_template).skip_if_absent(),
        field("definitions", &config_tables::ChunkClassificationConfig::definitions),
        field("llm", &config_tables::ChunkClassificationConfig::llm),
        field("batch_size", &config_tables::ChunkClassificationConfig::batch_size),
        field("max_concurrency", &config_tables::ChunkClassificationConfig::max_concurrency))
        .positional_without_skipped();

}  // namespace zembra::codec
