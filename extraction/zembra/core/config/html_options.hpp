#pragma once

// The options record of the HTML-to-Markdown converter, as the configuration carries it
// (`html_options`). The defaults are the converter's own; the conversion step overrides the
// output flavour, structure output and image extraction per call. Its JSON form only has to be
// stable: it enters the content cache key.

#include <cstdint>
#include <string>
#include <vector>

#include "zembra/codec/record.hpp"

namespace zembra::core::config {

enum class HtmlOutputFlavor : std::uint8_t { Markdown, Djot, Plain };

struct HtmlPreprocessingOptions {
  bool enabled = false;
  std::string preset = "standard";
  bool remove_navigation = true;
  bool remove_forms = true;

  bool operator==(const HtmlPreprocessingOptions&) const = default;
};

struct HtmlConversionOptions {
  HtmlOutputFlavor output_flavor = HtmlOutputFlavor::Markdown;
  bool include_document_structure = false;
  bool extract_images = false;
  bool capture_svg = false;
  bool extract_metadata = true;
  HtmlPreprocessingOptions preprocessing;
  std::vector<std::string> strip_tags;  // elements dropped with their content

  bool operator==(const HtmlConversionOptions&) const = default;
};

}  // namespace zembra::core::config

namespace zembra::codec {

template <>
inline constexpr auto enum_table<core::config::HtmlOutputFlavor> =
    enumeration<core::config::HtmlOutputFlavor>("HtmlOutputFlavor", {"markdown", "djot", "plain"});

template <>
inline constexpr auto record_table<core::config::HtmlPreprocessingOptions> =
    record<core::config::HtmlPreprocessingOptions>(
        "HtmlPreprocessingOptions", field("enabled", &core::config::HtmlPreprocessingOptions::enabled),
        field("preset", &core::config::HtmlPreprocessingOptions::preset),
        field("remove_navigation", &core::config::HtmlPreprocessingOptions::remove_navigation),
        field("remove_forms", &core::config::HtmlPreprocessingOptions::remove_forms))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::HtmlConversionOptions> =
    record<core::config::HtmlConversionOptions>(
        "HtmlConversionOptions", field("output_flavor", &core::config::HtmlConversionOptions::output_flavor),
        field("include_document_structure", &core::config::HtmlConversionOptions::include_document_structure),
        field("extract_images", &core::config::HtmlConversionOptions::extract_images),
        field("capture_svg", &core::config::HtmlConversionOptions::capture_svg),
        field("extract_metadata", &core::config::HtmlConversionOptions::extract_metadata),
        field("preprocessing", &core::config::HtmlConversionOptions::preprocessing),
        field("strip_tags", &core::config::HtmlConversionOptions::strip_tags))
        .positional_without_skipped();

}  // namespace zembra::codec
