#pragma once

// Helpers of the markup extractors: rows of cell texts flattened to tab-separated text or to a
// Markdown pipe table, and base64 "data:image/..." URIs turned into image records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/types/extracted_document.hpp"

namespace zembra::extractors::markdown_utils {

// Each row's cells joined by a tab, each row ended by a line feed; cells copied unchanged.
std::string cells_to_text(const std::vector<std::vector<std::string>>& rows);
// The renderers' pipe table: first row as header, short rows padded, "|" and line breaks escaped.
std::string cells_to_markdown(const std::vector<std::vector<std::string>>& rows);

// A base64 PNG, JPEG, GIF, WebP or SVG data URI as an image with `image_index`; nothing for any
// other URI or a payload that does not decode strictly.
std::optional<types::ExtractedImage> decode_data_uri_image(std::string_view uri, std::uint32_t image_index);

}  // namespace zembra::extractors::markdown_utils
