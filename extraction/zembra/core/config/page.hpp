#pragma once

// Page settings: whether results carry per-page content, whether page markers go into the text,
// and what a marker looks like. Every "{page_num}" of the marker format stands for the page
// number in decimal.

#include <cstdint>
#include <string>
#include <string_view>

#include "zembra/codec/record.hpp"
#include "zembra/result.hpp"
#include "zembra/utils/regex.hpp"

namespace zembra::core::config {

inline constexpr std::string_view kDefaultMarkerFormat = "\n\n<!-- PAGE {page_num} -->\n\n";

struct PageConfig {
  bool extract_pages = false;
  bool insert_page_markers = false;
  std::string marker_format = std::string(kDefaultMarkerFormat);

  bool operator==(const PageConfig&) const = default;
};

// The marker of one page: the format with every "{page_num}" replaced by the number.
std::string page_marker(std::string_view marker_format, std::uint64_t page_number);

// An expression that matches a whole trimmed marker line of `marker_format`: the format trimmed of
// Unicode white space, split at every "{page_num}", each piece matched literally and each
// "{page_num}" by one or more Unicode decimal digits, anchored at both ends. The default format
// gives ^<!\-\- PAGE \p{Nd}+ \-\->$. Fails only when RE2 refuses the expression (a format too
// long for its memory limit, or one that is not UTF-8).
Result<utils::Regex> marker_line_regex(std::string_view marker_format);

}  // namespace zembra::core::config

template <>
inline constexpr auto zembra::codec::record_table<zembra::core::config::PageConfig> =
    zembra::codec::record<zembra::core::config::PageConfig>(
        "PageConfig", field("extract_pages", &core::config::PageConfig::extract_pages),
        field("insert_page_markers", &core::config::PageConfig::insert_page_markers),
        field("marker_format", &core::config::PageConfig::marker_format))
        .positional_without_skipped();
