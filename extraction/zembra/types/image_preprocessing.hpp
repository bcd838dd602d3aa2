#pragma once

// Facts about how an image was prepared for text recognition, carried in the document metadata.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "zembra/codec/record.hpp"

namespace zembra::types {

struct ImagePreprocessingMetadata {
  std::pair<std::uint64_t, std::uint64_t> original_dimensions{};  // pixels
  std::pair<double, double> original_dpi{};                       // per axis
  std::int32_t target_dpi = 0;
  double scale_factor = 0;
  bool auto_adjusted = false;
  std::int32_t final_dpi = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> new_dimensions;  // when resized
  std::string resample_method;
  bool dimension_clamped = false;
  std::optional<std::int32_t> calculated_dpi;
  bool skipped_resize = false;
  std::optional<std::string> resize_error;

  bool operator==(const ImagePreprocessingMetadata&) const = default;
};

}  // namespace zembra::types

template <>
inline constexpr auto zembra::codec::record_table<zembra::types::ImagePreprocessingMetadata> =
    zembra::codec::record<zembra::types::ImagePreprocessingMetadata>(
        "ImagePreprocessingMetadata",
        field("original_dimensions", &types::ImagePreprocessingMetadata::original_dimensions),
        field("original_dpi", &types::ImagePreprocessingMetadata::original_dpi),
        field("target_dpi", &types::ImagePreprocessingMetadata::target_dpi),
        field("scale_factor", &types::ImagePreprocessingMetadata::scale_factor),
        field("auto_adjusted", &types::ImagePreprocessingMetadata::auto_adjusted),
        field("final_dpi", &types::ImagePreprocessingMetadata::final_dpi),
        field("new_dimensions", &types::ImagePreprocessingMetadata::new_dimensions),
        field("resample_method", &types::ImagePreprocessingMetadata::resample_method),
        field("dimension_clamped", &types::ImagePreprocessingMetadata::dimension_clamped),
        field("calculated_dpi", &types::ImagePreprocessingMetadata::calculated_dpi),
        field("skipped_resize", &types::ImagePreprocessingMetadata::skipped_resize),
        field("resize_error", &types::ImagePreprocessingMetadata::resize_error));
