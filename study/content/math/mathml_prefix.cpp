// Locating a MathML island in a larger HTML or Markdown text without parsing it.

#include "study/content/math/mathml.hpp"
#include "study/content/text.hpp"

namespace varnel::study::cards::math::mathml {
namespace {

bool ascii_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_ws_at(std::string_view s, std::size_t at, std::size_t& length) {
  return text::is_white_space(text::decode_at(s, at, length));
}

}  // namespace

std::optional<std::string_view> root_name(std::string_view s) {
  if (s.empty() || s[0] != '<') return std::nullopt;
  std::size_t i = 1;
  bool terminated = false;
  while (i < s.size()) {
    std::size_t length = 1;
    if (s[i] == '/' || s[i] == '>' || is_ws_at(s, i, length)) {
      terminated = true;
      break;
    }
    i += length;
  }
  if (!terminated) return std::nullopt;
  const std::string_view name = s.substr(1, i - 1);
  if (name == "math") return name;
  if (name.size() > 5 && name.ends_with(":math")) {
    const std::string_view prefix = name.substr(0, name.size() - 5);
    for (char c : prefix) {
      if (!ascii_name_char(c)) return std::nullopt;
    }
    return name;
  }
  return std::nullopt;
}

Expected<std::size_t, std::string> prefix_len(std::string_view s) {
  const auto root = root_name(s);
  if (!root) return unexpected(std::string("Expected a MathML root."));
  const std::size_t limit = std::min(s.size(), kMaxInputBytes);
  std::size_t depth = 0;
  std::size_t pos = 0;
  while (pos < limit) {
    if (s[pos] != '<') {
      const std::size_t next = s.find('<', pos);
      pos = next == std::string_view::npos ? s.size() : next;
      continue;
    }
    if (s.size() - pos >= 4 && s.substr(pos, 4) == "<!--") {
      // The "--" of the opening may take part in the closing "-->".
      const std::size_t end = s.find("-->", pos + 2);
      if (end == std::string_view::npos) return unexpected(std::string("Unclosed MathML comment or character data."));
      pos = end + 3;
      continue;
    }
    if (s.size() - pos >= 9 && s.substr(pos, 9) == "<![CDATA[") {
      const std::size_t end = s.find("]]>", pos + 9);
      if (end == std::string_view::npos) return unexpected(std::string("Unclosed MathML comment or character data."));
      pos = end + 3;
      continue;
    }
    if (pos + 1 >= s.size() || pos >= kMaxInputBytes - 1) {
      return unexpected(std::string("Unclosed or oversized MathML tag."));
    }
    std::size_t close = pos + 1;
    char quote = 0;
    while (close < s.size() && close < kMaxInputBytes) {
      const char c = s[close];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
      ++close;
    }
    if (close >= s.size() || close >= kMaxInputBytes) return unexpected(std::string("Unclosed or oversized MathML tag."));
    const std::string_view inside = text::trim_white_space(s.substr(pos + 1, close - pos - 1));
    if (!inside.empty() && (inside[0] == '!' || inside[0] == '?')) {
      return unexpected(std::string("MathML declarations and processing instructions are unsupported."));
    }
    const bool closing = !inside.empty() && inside[0] == '/';
    std::string_view name = inside;
    while (!name.empty() && name[0] == '/') name.remove_prefix(1);
    std::size_t name_end = 0;
    while (name_end < name.size()) {
      std::size_t length = 1;
      if (name[name_end] == '/' || is_ws_at(name, name_end, length)) break;
      name_end += length;
    }
    name = name.substr(0, name_end);
    if (name == *root) {
      if (closing) {
        if (depth > 0) --depth;
      } else if (!inside.ends_with('/')) {
        ++depth;
      }
      if (depth == 0) return close + 1;
    }
    pos = close + 1;
  }
  return unexpected(std::string("MathML is unclosed or exceeds its 65,536-byte input limit."));
}

}  // namespace varnel::study::cards::math::mathml
