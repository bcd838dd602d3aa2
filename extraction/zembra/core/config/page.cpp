#include "zembra/core/config/page.hpp"

#include "zembra/utils/text.hpp"

namespace zembra::core::config {
namespace {

constexpr std::string_view kPlaceholder = "{page_num}";

}  // namespace

std::string page_marker(std::string_view marker_format, std::uint64_t page_number) {
  const std::string number = std::to_string(page_number);
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = marker_format.find(kPlaceholder, start);
    if (found == std::string_view::npos) break;
    out.append(marker_format.substr(start, found - start));
    out += number;
    start = found + kPlaceholder.size();
  }
  out.append(marker_format.substr(start));
  return out;
}

Result<utils::Regex> marker_line_regex(std::string_view marker_format) {
  const std::string_view trimmed = utils::trim_unicode_white_space(marker_format);
  std::string pattern = "^";
  std::size_t start = 0;
  while (true) {
    const std::size_t found = trimmed.find(kPlaceholder, start);
    pattern += utils::escape_regex(trimmed.substr(start, found == std::string_view::npos ? std::string_view::npos
                                                                                         : found - start));
    if (found == std::string_view::npos) break;
    pattern += "\\p{Nd}+";
    start = found + kPlaceholder.size();
  }
  pattern += "$";
  return utils::compile_regex(pattern);
}

}  // namespace zembra::core::config
