// The MathML converter (presentation, content markup, annotations) on arbitrary bytes, and the
// style-wrapper removal. Beyond not crashing: valid UTF-8 in gives valid UTF-8 out, the budget's
// depth is back at 0 after every call, and the wrapper removal returns a part of its input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zembra/math/mathml.hpp"
#include "zembra/utils/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zembra;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto budget = extraction::SecurityBudget::with_defaults();
  budget.max_iterations = 200'000;
  budget.max_depth = 512;
  const Result<std::string> latex = extraction::mathml::convert_mathml_str_to_latex(input, budget);
  if (budget.depth != 0) __builtin_trap();
  if (latex.ok() && utils::is_valid_utf8(input) && !utils::is_valid_utf8(*latex)) __builtin_trap();

  const std::string_view stripped = extraction::mathml::strip_style_wrapper(input);
  if (stripped.size() > input.size() ||
      (!stripped.empty() && (stripped.data() < input.data() || stripped.data() + stripped.size() > input.data() + input.size())))
    __builtin_trap();
  return 0;
}
