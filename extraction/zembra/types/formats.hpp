#pragma once

// Settings records of text recognition that travel inside the extraction configuration: the
// Tesseract engine's settings with their image preparation, and which OCR elements a result
// keeps. They are carried and written, never read back; the library builds none itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zembra/codec/record.hpp"
#include "zembra/types/ocr_elements.hpp"

namespace zembra::types {

struct ImagePreprocessingConfig {
  std::int32_t target_dpi = 0;
  bool auto_rotate = false;
  bool deskew = false;
  bool denoise = false;
  bool contrast_enhance = false;
  std::string binarization_method;
  bool invert_colors = false;

  bool operator==(const ImagePreprocessingConfig&) const = default;
};

struct TesseractConfig {
  std::vector<std::string> language;
  std::int32_t psm = 0;                 // the engine's page segmentation mode
  std::string output_format;
  std::int32_t oem = 0;                 // the engine's OCR engine mode
  double min_confidence = 0;
  std::optional<ImagePreprocessingConfig> preprocessing;
  bool enable_table_detection = false;
  double table_min_confidence = 0;
  std::int32_t table_column_threshold = 0;
  double table_row_threshold_ratio = 0;
  bool use_cache = false;
  // Engine variables of the same names.
  bool classify_use_pre_adapted_templates = false;
  bool language_model_ngram_on = false;
  bool tessedit_dont_blkrej_good_wds = false;
  bool tessedit_dont_rowrej_good_wds = false;
  bool tessedit_enable_dict_correction = false;
  std::string tessedit_char_whitelist;
  std::string tessedit_char_blacklist;
  bool tessedit_use_primary_params_model = false;
  bool textord_space_size_is_variable = false;
  bool thresholding_method = false;     // a switch, not a method number

  bool operator==(const TesseractConfig&) const = default;
};

struct OcrElementConfig {
  bool include_elements = false;
  OcrElementLevel min_level = OcrElementLevel::Line;
  double min_confidence = 0;
  bool build_hierarchy = false;

  bool operator==(const OcrElementConfig&) const = default;
};

}  // namespace zembra::types

namespace zembra::codec {

template <>
inline constexpr auto record_table<types::ImagePreprocessingConfig> = record<types::ImagePreprocessingConfig>(
    "ImagePreprocessingConfig", field("target_dpi", &types::ImagePreprocessingConfig::target_dpi),
    field("auto_rotate", &types::ImagePreprocessingConfig::auto_rotate),
    field("deskew", &types::ImagePreprocessingConfig::deskew),
    field("denoise", &types::ImagePreprocessingConfig::denoise),
    field("contrast_enhance", &types::ImagePreprocessingConfig::contrast_enhance),
    field("binarization_method", &types::ImagePreprocessingConfig::binarization_method),
    field("invert_colors", &types::ImagePreprocessingConfig::invert_colors));

template <>
inline constexpr auto record_table<types::TesseractConfig> = record<types::TesseractConfig>(
    "TesseractConfig", field("language", &types::TesseractConfig::language),
    field("psm", &types::TesseractConfig::psm), field("output_format", &types::TesseractConfig::output_format),
    field("oem", &types::TesseractConfig::oem), field("min_confidence", &types::TesseractConfig::min_confidence),
    field("preprocessing", &types::TesseractConfig::preprocessing).skip_if_absent(),
    field("enable_table_detection", &types::TesseractConfig::enable_table_detection),
    field("table_min_confidence", &types::TesseractConfig::table_min_confidence),
    field("table_column_threshold", &types::TesseractConfig::table_column_threshold),
    field("table_row_threshold_ratio", &types::TesseractConfig::table_row_threshold_ratio),
    field("use_cache", &types::TesseractConfig::use_cache),
    field("classify_use_pre_adapted_templates", &types::TesseractConfig::classify_use_pre_adapted_templates),
    field("language_model_ngram_on", &types::TesseractConfig::language_model_ngram_on),
    field("tessedit_dont_blkrej_good_wds", &types::TesseractConfig::tessedit_dont_blkrej_good_wds),
    field("tessedit_dont_rowrej_good_wds", &types::TesseractConfig::tessedit_dont_rowrej_good_wds),
    field("tessedit_enable_dict_correction", &types::TesseractConfig::tessedit_enable_dict_correction),
    field("tessedit_char_whitelist", &types::TesseractConfig::tessedit_char_whitelist),
    field("tessedit_char_blacklist", &types::TesseractConfig::tessedit_char_blacklist),
    field("tessedit_use_primary_params_model", &types::TesseractConfig::tessedit_use_primary_params_model),
    field("textord_space_size_is_variable", &types::TesseractConfig::textord_space_size_is_variable),
    field("thresholding_method", &types::TesseractConfig::thresholding_method));

template <>
inline constexpr auto record_table<types::OcrElementConfig> = record<types::OcrElementConfig>(
    "OcrElementConfig", field("include_elements", &types::OcrElementConfig::include_elements),
    field("min_level", &types::OcrElementConfig::min_level),
    field("min_confidence", &types::OcrElementConfig::min_confidence),
    field("build_hierarchy", &types::OcrElementConfig::build_hierarchy));

}  // namespace zembra::codec
