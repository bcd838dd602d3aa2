#pragma once

// Image, URL, token-reduction and language-detection settings of the extraction configuration.
// Every field of these records is always written (an absent optional value as null or nil).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "zembra/codec/record.hpp"
#include "zembra/core/config/features.hpp"

namespace zembra::core::config {

// The encoding of extracted image data, tagged by "type".
struct ImageOutputFormat {
  struct Native {
    bool operator==(const Native&) const = default;
  };
  struct Png {
    bool operator==(const Png&) const = default;
  };
  struct Jpeg {
    std::uint8_t quality = 0;
    bool operator==(const Jpeg&) const = default;
  };
  struct Webp {
    std::uint8_t quality = 0;
    bool operator==(const Webp&) const = default;
  };
  struct Heif {
    std::uint8_t quality = 0;
    bool operator==(const Heif&) const = default;
  };
  std::variant<Native, Png, Jpeg, Webp, Heif> choice;

  bool operator==(const ImageOutputFormat&) const = default;
};

struct ImageExtractionConfig {
  bool extract_images = false;
  std::int32_t target_dpi = 0;
  std::int32_t max_image_dimension = 0;
  bool inject_placeholders = false;
  bool auto_adjust_dpi = false;
  std::int32_t min_dpi = 0;
  std::int32_t max_dpi = 0;
  std::optional<std::uint32_t> max_images_per_page;
  bool classify = false;
  bool include_page_rasters = false;
  bool run_ocr_on_images = false;
  bool ocr_text_only = false;
  bool append_ocr_text = false;
  ImageOutputFormat output_format;
  bool include_data_base64 = false;

  bool operator==(const ImageExtractionConfig&) const = default;
};

enum class UrlExtractionMode : std::uint8_t { Auto, Document, Crawl };

struct UrlExtractionConfig {
  UrlExtractionMode mode = UrlExtractionMode::Auto;
  std::optional<std::string> document_url_pattern;
  std::optional<std::uint32_t> max_document_urls_per_result = 100;
  std::optional<std::uint32_t> max_total_urls = 1000;
  bool allow_local_file_inputs = true;
  bool allow_file_uris = true;

  bool operator==(const UrlExtractionConfig&) const = default;
};

struct TokenReductionOptions {
  std::string mode;
  bool preserve_important_words = false;

  bool operator==(const TokenReductionOptions&) const = default;
};

struct LanguageDetectionConfig {
  bool enabled = false;
  double min_confidence = 0;
  bool detect_multiple = false;

  bool operator==(const LanguageDetectionConfig&) const = default;
};

}  // namespace zembra::core::config

namespace zembra::codec {

template <>
inline constexpr auto record_table<core::config::ImageOutputFormat::Native> =
    record<core::config::ImageOutputFormat::Native>("ImageOutputFormat::Native").variant();
template <>
inline constexpr auto record_table<core::config::ImageOutputFormat::Png> =
    record<core::config::ImageOutputFormat::Png>("ImageOutputFormat::Png").variant();
template <>
inline constexpr auto record_table<core::config::ImageOutputFormat::Jpeg> =
    record<core::config::ImageOutputFormat::Jpeg>("ImageOutputFormat::Jpeg",
                                                  field("quality", &config_tables::ImageOutputFormat::Jpeg::quality))
        .variant();
template <>
inline constexpr auto record_table<core::config::ImageOutputFormat::Webp> =
    record<core::config::ImageOutputFormat::Webp>("ImageOutputFormat::Webp",
                                                  field("quality", &config_tables::ImageOutputFormat::Webp::quality))
        .variant();
template <>
inline constexpr auto record_table<core::config::ImageOutputFormat::Heif> =
    record<core::config::ImageOutputFormat::Heif>("ImageOutputFormat::Heif",
                                                  field("quality", &config_tables::ImageOutputFormat::Heif::quality))
        .variant();
template <>
inline constexpr auto union_table<core::config::ImageOutputFormat> =
    tagged_union("ImageOutputFormat", "type", &config_tables::ImageOutputFormat::choice,
                 {"native", "png", "jpeg", "webp", "heif"});

template <>
inline constexpr auto record_table<core::config::ImageExtractionConfig> =
    record<core::config::ImageExtractionConfig>(
        "ImageExtractionConfig", field("extract_images", &config_tables::ImageExtractionConfig::extract_images),
        field("target_dpi", &config_tables::ImageExtractionConfig::target_dpi),
        field("max_image_dimension", &config_tables::ImageExtractionConfig::max_image_dimension),
        field("inject_placeholders", &config_tables::ImageExtractionConfig::inject_placeholders),
        field("auto_adjust_dpi", &config_tables::ImageExtractionConfig::auto_adjust_dpi),
        field("min_dpi", &config_tables::ImageExtractionConfig::min_dpi),
        field("max_dpi", &config_tables::ImageExtractionConfig::max_dpi),
        field("max_images_per_page", &config_tables::ImageExtractionConfig::max_images_per_page),
        field("classify", &config_tables::ImageExtractionConfig::classify),
        field("include_page_rasters", &config_tables::ImageExtractionConfig::include_page_rasters),
        field("run_ocr_on_images", &config_tables::ImageExtractionConfig::run_ocr_on_images),
        field("ocr_text_only", &config_tables::ImageExtractionConfig::ocr_text_only),
        field("append_ocr_text", &config_tables::ImageExtractionConfig::append_ocr_text),
        field("output_format", &config_tables::ImageExtractionConfig::output_format),
        field("include_data_base64", &config_tables::ImageExtractionConfig::include_data_base64))
        .positional_without_skipped();

template <>
inline constexpr auto enum_table<core::config::UrlExtractionMode> =
    enumeration<core::config::UrlExtractionMode>("UrlExtractionMode", {"auto", "document", "crawl"});

template <>
inline constexpr auto record_table<core::config::UrlExtractionConfig> =
    record<core::config::UrlExtractionConfig>(
        "UrlExtractionConfig", field("mode", &config_tables::UrlExtractionConfig::mode),
        field("document_url_pattern", &config_tables::UrlExtractionConfig::document_url_pattern),
        field("max_document_urls_per_result", &config_tables::UrlExtractionConfig::max_document_urls_per_result),
        field("max_total_urls", &config_tables::UrlExtractionConfig::max_total_urls),
        field("allow_local_file_inputs", &config_tables::UrlExtractionConfig::allow_local_file_inputs),
        field("allow_file_uris", &config_tables::UrlExtractionConfig::allow_file_uris))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::TokenReductionOptions> =
    record<core::config::TokenReductionOptions>(
        "TokenReductionOptions", field("mode", &config_tables::TokenReductionOptions::mode),
        field("preserve_important_words", &config_tables::TokenReductionOptions::preserve_important_words))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::LanguageDetectionConfig> =
    record<core::config::LanguageDetectionConfig>(
        "LanguageDetectionConfig", field("enabled", &config_tables::LanguageDetectionConfig::enabled),
        field("min_confidence", &config_tables::LanguageDetectionConfig::min_confidence),
        field("detect_multiple", &config_tables::LanguageDetectionConfig::detect_multiple))
        .positional_without_skipped();

}  // namespace zembra::codec
