#include "zembra/extraction/image_kind.hpp"

#include <cstring>

namespace zembra::extraction::image_kind {

namespace {

bool starts_with(std::span<const std::uint8_t> data, std::string_view prefix) {
  return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string_view detect_image_format(std::span<const std::uint8_t> data) {
  const std::size_t n = data.size();
  if (n < 3) return n == 2 && starts_with(data, "BM") ? "bmp" : "unknown";
  if (starts_with(data, "\xFF\xD8\xFF")) return "jpeg";
  if (starts_with(data, "\x89PNG")) return "png";
  if (starts_with(data, "GIF")) return "gif";
  if (starts_with(data, "BM")) return "bmp";
  if (starts_with(data, "<svg") || starts_with(data, "<?xml")) return "svg";
  if (starts_with(data, std::string_view("II*\0", 4)) || starts_with(data, std::string_view("MM\0*", 4))) {
    return "tiff";
  }
  if (n >= 12 && starts_with(data, "RIFF") && std::memcmp(data.data() + 8, "WEBP", 4) == 0) return "webp";
  if (starts_with(data, "\xD7\xCD\xC6\x9A")) return "wmf";
  if (n >= 44) {
    const std::uint32_t record = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    if (record == 1 && std::memcmp(data.data() + 40, " EMF", 4) == 0) return "emf";
  }
  return "unknown";
}

std::pair<types::ImageKind, float> classify(std::span<const std::uint8_t>, std::string_view format,
                                            std::optional<std::uint32_t> width, std::optional<std::uint32_t> height,
                                            std::optional<std::string_view> colorspace,
                                            std::optional<std::uint32_t> bits_per_component, bool is_mask) {
  using types::ImageKind;
  if (is_mask) return {ImageKind::Mask, 0.95f};
  const std::uint64_t w = width.value_or(1);
  const std::uint64_t h = height.value_or(1);
  if (w == 0 || h == 0) return {ImageKind::Unknown, 0.0f};
  const std::uint64_t area = w * h;
  const double ratio = static_cast<double>(w) / static_cast<double>(h);
  if (area <= 4095) {
    if (ratio > 0.8 && ratio < 1.2) return {ImageKind::Icon, 0.85f};
    if (ratio < 0.8 || ratio > 1.2) return {ImageKind::Decoration, ratio >= 0.2 && ratio <= 5.0 ? 0.65f : 0.8f};
  }
  if (colorspace == "Gray" && bits_per_component == 1u) return {ImageKind::TextBlock, 0.75f};
  if (colorspace == "CMYK" && bits_per_component == 8u) return {ImageKind::Photograph, 0.7f};
  if (format == "jpeg" && area > 640000) return {ImageKind::Photograph, 0.85f};
  if (format == "flate" && colorspace == "Indexed") return {ImageKind::Diagram, 0.65f};
  if (format == "ccitt") return {ImageKind::Mask, 0.85f};
  return {ImageKind::Unknown, 0.5f};
}

}  // namespace zembra::extraction::image_kind
