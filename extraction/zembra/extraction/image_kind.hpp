#pragma once

// Two pure image classifiers for extractors: the container format from the leading magic bytes,
// and a rough kind (icon, decoration, photograph, ...) with a confidence from the image's size,
// colour space, bit depth, mask flag and format. Neither decodes the image.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "zembra/types/extracted_document.hpp"

namespace zembra::extraction::image_kind {

// "jpeg", "png", "gif", "bmp", "svg" (any XML), "tiff", "webp", "wmf", "emf" or "unknown".
std::string_view detect_image_format(std::span<const std::uint8_t> data);

std::pair<types::ImageKind, float> classify(std::span<const std::uint8_t> data, std::string_view format,
                                            std::optional<std::uint32_t> width, std::optional<std::uint32_t> height,
                                            std::optional<std::string_view> colorspace,
                                            std::optional<std::uint32_t> bits_per_component, bool is_mask);

}  // namespace zembra::extraction::image_kind
