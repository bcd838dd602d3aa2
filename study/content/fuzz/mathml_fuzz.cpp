// MathML from untrusted text: the prefix scan and the converter must end on every input, and
// what the converter accepts must pass the formula check.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "study/content/math/latex.hpp"
#include "study/content/math/mathml.hpp"

namespace math = varnel::study::cards::math;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)math::mathml::root_name(text);
  auto prefix = math::mathml::prefix_len(text);
  if (prefix && (*prefix == 0 || *prefix > text.size())) std::abort();
  auto formula = math::mathml::parse(text);
  if (formula && (!math::validate_latex(formula->latex) || formula->latex.size() > 16384)) std::abort();
  (void)math::split_delimited_latex(text);
  return 0;
}
