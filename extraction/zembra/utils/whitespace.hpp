#pragma once

#include <string_view>

#include "zembra/utils/cow_text.hpp"

namespace zembra::utils {

// Collapses every run of ASCII white space (tab, line feed, form feed, carriage return, space)
// into one space and trims both ends. Other white space, such as U+00A0, stays. Text that has
// nothing to change comes back as the input itself.
CowText normalize_whitespace(std::string_view text);

}  // namespace zembra::utils
