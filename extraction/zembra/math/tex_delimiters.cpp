#include "zembra/math/tex_delimiters.hpp"

#include "zembra/utils/text.hpp"

namespace zembra::extraction::math_text {
namespace {

bool holds_unescaped(std::string_view text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    if (at == 0 || text[at - 1] != '\\') return true;
  return false;
}

bool wrapped(std::string_view text, std::string_view open, std::string_view close) {
  return text.starts_with(open) && text.ends_with(close);
}

}  // namespace

std::string_view strip_math_delimiters(std::string_view text) {
  text = utils::trim_unicode_white_space(text);
  if (text.size() > 4) {
    if (wrapped(text, "$$", "$$")) {
      const std::string_view inside = text.substr(2, text.size() - 4);
      if (!holds_unescaped(inside, "$$")) return utils::trim_unicode_white_space(inside);
    }
    if (wrapped(text, "\\[", "\\]")) {
      const std::string_view inside = text.substr(2, text.size() - 4);
      if (!holds_unescaped(inside, "\\[") && !holds_unescaped(inside, "\\]"))
        return utils::trim_unicode_white_space(inside);
    }
  }
  if (text.size() >= 3 && wrapped(text, "$", "$")) {
    const std::string_view inside = text.substr(1, text.size() - 2);
    if (!holds_unescaped(inside, "$")) return utils::trim_unicode_white_space(inside);
  }
  return text;
}

}  // namespace zembra::extraction::math_text
