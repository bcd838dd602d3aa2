#pragma once

// The plain-text renderer: the document's blocks one after another, blank lines between them, no
// markup. Footnote-layer footnote and comment definitions follow the body, PDF annotations close
// the text; elements of the header and footer layers never appear.

#include <string>

#include "zembra/types/internal_document.hpp"

namespace zembra::rendering::plain {

std::string render_plain(const types::InternalDocument& document);

}  // namespace zembra::rendering::plain
