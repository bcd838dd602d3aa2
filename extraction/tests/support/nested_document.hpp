#pragma once

#include <cstddef>
#include <string>

namespace zembra::testing {

// `levels` nested <a> elements around the text "x": the shape of the deep inputs that must be
// read without recursion.
inline std::string nested_document(std::size_t levels) {
  std::string text;
  text.reserve(levels * 7 + 1);
  for (std::size_t i = 0; i < levels; ++i) text += "<a>";
  text += "x";
  for (std::size_t i = 0; i < levels; ++i) text += "</a>";
  return text;
}

}  // namespace zembra::testing
