#pragma once

// ExtractionConfig: everything that says how one request is extracted. Callers start from the
// default configuration and set fields; there is no reader for it.
//
// Its compact JSON form (44 fields in declaration order, the cancellation token and
// `source_name` never written) is the configuration's part of the engine's content cache key:
// two configurations with the same JSON form share cached results. Its positional MessagePack
// form (each record an array of its written fields, a field that JSON leaves out taking no
// position) feeds the file cache's configuration hash. Both forms hold the language-model
// credentials in clear; they are meant for digests only and are never logged or stored.
//
// A copy is deep, except for the cancellation token, which copies share.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zembra/cancellation.hpp"
#include "zembra/codec/msgpack_writer.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/core/config/concurrency.hpp"
#include "zembra/core/config/features.hpp"
#include "zembra/core/config/html_options.hpp"
#include "zembra/core/config/llm.hpp"
#include "zembra/core/config/ocr.hpp"
#include "zembra/core/config/page.hpp"
#include "zembra/core/config/processing.hpp"
#include "zembra/core/config/redaction.hpp"
#include "zembra/core/config/settings.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/result.hpp"

namespace zembra::core::config {

enum class ResultFormat : std::uint8_t { Unified, ElementBased };
enum class JupyterCellRendering : std::uint8_t { Source, Outputs, Both };

struct FileExtractionConfig;

struct ExtractionConfig {
  bool use_cache = true;
  bool enable_quality_processing = true;
  std::optional<OcrConfig> ocr;
  bool force_ocr = false;
  OcrStrategy ocr_strategy;
  std::optional<std::vector<std::uint32_t>> force_ocr_pages;
  bool disable_ocr = false;
  std::optional<ChunkingConfig> chunking;
  std::optional<ContentFilterConfig> content_filter;
  std::optional<ImageExtractionConfig> images;
  std::optional<TokenReductionOptions> token_reduction;
  std::optional<LanguageDetectionConfig> language_detection;
  std::optional<PageConfig> pages;
  std::optional<PostProcessorConfig> postprocessor;
  std::optional<HtmlConversionOptions> html_options;
  std::optional<HtmlOutputConfig> html_output;
  std::optional<std::uint64_t> extraction_timeout_secs = 600;
  std::optional<std::uint64_t> max_concurrent_extractions;
  ResultFormat result_format = ResultFormat::Unified;
  std::optional<extractors::security::SecurityLimits> security_limits;
  std::optional<std::uint64_t> max_embedded_file_bytes = 52'428'800;
  OutputFormat output_format;
  bool escape_markdown = true;
  bool table_anchors = false;
  JupyterCellRendering jupyter_cell_rendering = JupyterCellRendering::Both;
  bool use_layout_for_markdown = false;
  bool include_document_structure = false;
  std::optional<AccelerationConfig> acceleration;
  std::optional<std::string> cache_namespace;
  std::optional<std::uint64_t> cache_ttl_secs;
  std::optional<EmailConfig> email;
  std::optional<CsvConfig> csv;
  std::optional<ConcurrencyConfig> concurrency;
  UrlExtractionConfig url;
  std::uint64_t max_archive_depth = 3;
  std::optional<llm::StructuredExtractionConfig> structured_extraction;
  std::optional<NerConfig> ner;
  std::optional<RedactionConfig> redaction;
  std::optional<SummarizationConfig> summarization;
  std::optional<TranslationConfig> translation;
  std::optional<PageClassificationConfig> page_classification;
  std::optional<ChunkClassificationConfig> chunk_classification;
  std::optional<CaptioningConfig> captioning;
  std::optional<bool> qr_codes;
  // Shared by every copy: cancelling it cancels them all. Never written.
  std::optional<CancellationToken> cancel_token;
  // The caller's name for the input (the file cache keys on it). Never written.
  std::optional<std::string> source_name;

  // A deep copy that shares the cancellation token.
  ExtractionConfig clone() const { return *this; }

  // A copy with every present field of `overrides` put in place of the configuration's own (a
  // whole sub-configuration replaced, never merged); neither argument changes.
  ExtractionConfig with_file_overrides(const FileExtractionConfig& overrides) const;

  // Gives the configuration a fresh token when a time limit is set and it has none.
  void ensure_cancel_token();
};

// The configuration an input is extracted with: the caller's own when it needs no change, else a
// copy with page tracking switched on (element-based results and chunking need page boundaries).
class NormalizedConfig {
 public:
  static NormalizedConfig borrowed(const ExtractionConfig& config) { return NormalizedConfig(&config); }
  static NormalizedConfig owned(ExtractionConfig config) { return NormalizedConfig(std::move(config)); }
  NormalizedConfig(NormalizedConfig&&) = default;
  NormalizedConfig(const NormalizedConfig&) = delete;
  NormalizedConfig& operator=(const NormalizedConfig&) = delete;

  const ExtractionConfig& get() const { return owned_ ? *owned_ : *borrowed_; }
  const ExtractionConfig* operator->() const { return &get(); }
  // True when normalisation had to copy.
  bool is_copy() const { return owned_.has_value(); }

 private:
  explicit NormalizedConfig(const ExtractionConfig* borrowed) : borrowed_(borrowed) {}
  explicit NormalizedConfig(ExtractionConfig&& owned) : owned_(std::move(owned)) {}

  const ExtractionConfig* borrowed_ = nullptr;
  std::optional<ExtractionConfig> owned_;
};

// The configuration itself when `result_format` is unified and there is no chunking, or when
// pages are already extracted; else a copy whose `pages` has `extract_pages` on (a new PageConfig
// with markers off and the default format when there was none). `config` must outlive the result.
NormalizedConfig normalized(const ExtractionConfig& config);

// Refuses OCR switches that contradict each other (Validation errors): forcing OCR, or choosing
// the scanned-pages strategy, while OCR is off (`disable_ocr`, or an OCR record not enabled).
Status validate_ocr_switches(const ExtractionConfig& config);

// The compact JSON form. Fails only when a path in it is not UTF-8.
Result<std::string> serialize_json(const ExtractionConfig& config);

// Writes the positional MessagePack form through `writer`.
Status serialize_msgpack(const ExtractionConfig& config, codec::MsgpackWriter& writer);

// Per-input overrides: each present field replaces the configuration's field of the same name
// (an optional configuration field becomes present). All absent by default.
struct FileExtractionConfig {
  std::optional<bool> enable_quality_processing;
  std::optional<OcrConfig> ocr;
  std::optional<bool> force_ocr;
  std::optional<OcrStrategy> ocr_strategy;
  std::optional<std::vector<std::uint32_t>> force_ocr_pages;
  std::optional<bool> disable_ocr;
  std::optional<ChunkingConfig> chunking;
  std::optional<ContentFilterConfig> content_filter;
  std::optional<ImageExtractionConfig> images;
  std::optional<TokenReductionOptions> token_reduction;
  std::optional<LanguageDetectionConfig> language_detection;
  std::optional<PageConfig> pages;
  std::optional<PostProcessorConfig> postprocessor;
  std::optional<HtmlConversionOptions> html_options;
  std::optional<HtmlOutputConfig> html_output;
  std::optional<ResultFormat> result_format;
  std::optional<OutputFormat> output_format;
  std::optional<bool> include_document_structure;
  std::optional<std::uint64_t> extraction_timeout_secs;
  std::optional<llm::StructuredExtractionConfig> structured_extraction;
  std::optional<UrlExtractionConfig> url;
  std::optional<NerConfig> ner;
  std::optional<RedactionConfig> redaction;
  std::optional<SummarizationConfig> summarization;
  std::optional<TranslationConfig> translation;
  std::optional<PageClassificationConfig> page_classification;
  std::optional<ChunkClassificationConfig> chunk_classification;
  std::optional<CaptioningConfig> captioning;
  std::optional<bool> qr_codes;
};

}  // namespace zembra::core::config

namespace zembra::codec {

template <>
inline constexpr auto record_table<extractors::security::SecurityLimits> =
    record<extractors::security::SecurityLimits>(
        "SecurityLimits", field("max_archive_size", &extractors::security::SecurityLimits::max_archive_size),
        field("max_compression_ratio", &extractors::security::SecurityLimits::max_compression_ratio),
        field("max_files_in_archive", &extractors::security::SecurityLimits::max_files_in_archive),
        field("max_nesting_depth", &extractors::security::SecurityLimits::max_nesting_depth),
        field("max_entity_length", &extractors::security::SecurityLimits::max_entity_length),
        field("max_content_size", &extractors::security::SecurityLimits::max_content_size),
        field("max_iterations", &extractors::security::SecurityLimits::max_iterations),
        field("max_xml_depth", &extractors::security::SecurityLimits::max_xml_depth),
        field("max_table_cells", &extractors::security::SecurityLimits::max_table_cells),
        field("max_pages", &extractors::security::SecurityLimits::max_pages))
        .positional_without_skipped();

template <>
inline constexpr auto enum_table<core::config::ResultFormat> =
    enumeration<core::config::ResultFormat>("ResultFormat", {"unified", "element_based"});
template <>
inline constexpr auto enum_table<core::config::JupyterCellRendering> =
    enumeration<core::config::JupyterCellRendering>("JupyterCellRendering", {"source", "outputs", "both"});

template <>
inline constexpr auto record_table<core::config::ExtractionConfig> =
    record<core::config::ExtractionConfig>(
        "ExtractionConfig", field("use_cache", &config_tables::ExtractionConfig::use_cache),
        field("enable_quality_processing", &config_tables::ExtractionConfig::enable_quality_processing),
        field("ocr", &config_tables::ExtractionConfig::ocr),
        field("force_ocr", &config_tables::ExtractionConfig::force_ocr),
        field("ocr_strategy", &config_tables::ExtractionConfig::ocr_strategy),
        field("force_ocr_pages", &config_tables::ExtractionConfig::force_ocr_pages).skip_if_absent(),
        field("disable_ocr", &config_tables::ExtractionConfig::disable_ocr),
        field("chunking", &config_tables::ExtractionConfig::chunking),
        field("content_filter", &config_tables::ExtractionConfig::content_filter),
        field("images", &config_tables::ExtractionConfig::images),
        field("token_reduction", &config_tables::ExtractionConfig::token_reduction),
        field("language_detection", &config_tables::ExtractionConfig::language_detection),
        field("pages", &config_tables::ExtractionConfig::pages),
        field("postprocessor", &config_tables::ExtractionConfig::postprocessor),
        field("html_options", &config_tables::ExtractionConfig::html_options),
        field("html_output", &config_tables::ExtractionConfig::html_output),
        field("extraction_timeout_secs", &config_tables::ExtractionConfig::extraction_timeout_secs),
        field("max_concurrent_extractions", &config_tables::ExtractionConfig::max_concurrent_extractions),
        field("result_format", &config_tables::ExtractionConfig::result_format),
        field("security_limits", &config_tables::ExtractionConfig::security_limits),
        field("max_embedded_file_bytes", &config_tables::ExtractionConfig::max_embedded_file_bytes),
        field("output_format", &config_tables::ExtractionConfig::output_format),
        field("escape_markdown", &config_tables::ExtractionConfig::escape_markdown),
        field("table_anchors", &config_tables::ExtractionConfig::table_anchors),
        field("jupyter_cell_rendering", &config_tables::ExtractionConfig::jupyter_cell_rendering),
        field("use_layout_for_markdown", &config_tables::ExtractionConfig::use_layout_for_markdown),
        field("include_document_structure", &config_tables::ExtractionConfig::include_document_structure),
        field("acceleration", &config_tables::ExtractionConfig::acceleration),
        field("cache_namespace", &config_tables::ExtractionConfig::cache_namespace),
        field("cache_ttl_secs", &config_tables::ExtractionConfig::cache_ttl_secs),
        field("email", &config_tables::ExtractionConfig::email),
        field("csv", &config_tables::ExtractionConfig::csv),
        field("concurrency", &config_tables::ExtractionConfig::concurrency),
        field("url", &config_tables::ExtractionConfig::url),
        field("max_archive_depth", &config_tables::ExtractionConfig::max_archive_depth),
        field("structured_extraction", &config_tables::ExtractionConfig::structured_extraction).skip_if_absent(),
        field("ner", &config_tables::ExtractionConfig::ner).skip_if_absent(),
        field("redaction", &config_tables::ExtractionConfig::redaction).skip_if_absent(),
        field("summarization", &config_tables::ExtractionConfig::summarization).skip_if_absent(),
        field("translation", &config_tables::ExtractionConfig::translation).skip_if_absent(),
        field("page_classification", &config_tables::ExtractionConfig::page_classification).skip_if_absent(),
        field("chunk_classification", &config_tables::ExtractionConfig::chunk_classification).skip_if_absent(),
        field("captioning", &config_tables::ExtractionConfig::captioning).skip_if_absent(),
        field("qr_codes", &config_tables::ExtractionConfig::qr_codes).skip_if_absent())
        .positional_without_skipped();

}  // namespace zembra::codec
