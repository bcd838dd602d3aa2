#include "zembra/extractors/markdown_utils.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "zembra/extraction/image_kind.hpp"
#include "zembra/rendering/common.hpp"
#include "zembra/utils/base64.hpp"

namespace zembra::extractors::markdown_utils {

std::string cells_to_text(const std::vector<std::vector<std::string>>& rows) {
  return rendering::common::join_table_rows(rows, '\t');
}

std::string cells_to_markdown(const std::vector<std::vector<std::string>>& rows) {
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  const auto saturating = [](std::size_t a, std::size_t b) {
    return b != 0 && a > std::numeric_limits<std::size_t>::max() / b ? std::numeric_limits<std::size_t>::max() : a * b;
  };
  const std::size_t estimate = saturating(saturating(rows.size(), columns), 12);
  std::string out;
  out.reserve(std::min<std::size_t>(std::max<std::size_t>(64, estimate + columns * 5 + 50), std::size_t{1} << 26));
  rendering::common::render_table_markdown_into(out, rows);
  return out;
}

std::optional<types::ExtractedImage> decode_data_uri_image(std::string_view uri, std::uint32_t image_index) {
  if (!uri.starts_with("data:")) return std::nullopt;
  const std::size_t comma = uri.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view header = uri.substr(5, comma - 5);
  if (header.find("base64") == std::string_view::npos) return std::nullopt;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kFormats{{
      {"image/png", "png"}, {"image/jpeg", "jpeg"}, {"image/gif", "gif"}, {"image/webp", "webp"},
      {"image/svg+xml", "svg"},
  }};
  std::optional<std::string_view> format;
  for (const auto& [media, name] : kFormats) {
    if (header.find(media) != std::string_view::npos) {
      format = name;
      break;
    }
  }
  if (!format) return std::nullopt;
  std::string payload;
  payload.reserve(uri.size() - comma - 1);
  for (char c : uri.substr(comma + 1))
    if (c != '\n' && c != '\r') payload.push_back(c);
  std::optional<std::vector<std::uint8_t>> bytes = utils::base64_decode(payload);
  if (!bytes) return std::nullopt;
  types::ExtractedImage image;
  const auto [kind, confidence] =
      extraction::image_kind::classify(*bytes, *format, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
  image.data = utils::SharedBytes(std::move(*bytes));
  image.format = std::string(*format);
  image.image_index = image_index;
  image.image_kind = kind;
  image.kind_confidence = confidence;
  return image;
}

}  // namespace zembra::extractors::markdown_utils
