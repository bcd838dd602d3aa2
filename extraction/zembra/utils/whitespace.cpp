#include "zembra/utils/whitespace.hpp"

#include <string>

namespace zembra::utils {

namespace {

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

CowText normalize_whitespace(std::string_view text) {
  bool unchanged = text.empty() || (!is_ascii_space(text.front()) && !is_ascii_space(text.back()));
  for (std::size_t i = 0; unchanged && i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      if (i + 1 < text.size() && is_ascii_space(text[i + 1])) unchanged = false;
    } else if (is_ascii_space(c)) {
      unchanged = false;
    }
  }
  if (unchanged) return CowText::borrowed(text);

  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    const std::size_t begin = i;
    while (i < text.size() && !is_ascii_space(text[i])) ++i;
    if (i == begin) break;
    if (!out.empty()) out.push_back(' ');
    out.append(text.substr(begin, i - begin));
  }
  return CowText::owned(std::move(out));
}

}  // namespace zembra::utils
