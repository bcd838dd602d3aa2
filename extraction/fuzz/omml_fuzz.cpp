// The Office Math converter on arbitrary bytes, read from the first start tag on as an equation
// or an equation paragraph. Beyond not crashing: valid UTF-8 in gives valid UTF-8 out, and a
// second run on a fresh budget gives the same LaTeX.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zembra/math/omml.hpp"
#include "zembra/utils/utf8.hpp"
#include "zembra/xml/pull_reader.hpp"

namespace {

using namespace zembra;

Result<std::string> convert(std::string_view input, extraction::SecurityBudget& budget) {
  xml::ReaderOptions options;
  options.max_depth = 1u << 16;  // the budget's depth limit is the one under test
  xml::PullReader reader(input, options);
  xml::Event event;
  while (reader.read(event) && event.kind != xml::EventKind::Eof) {
    if (event.kind != xml::EventKind::Start) continue;
    if (event.name == "m:oMathPara") return extraction::docx::math::collect_and_convert_omath_para(reader, budget);
    return extraction::docx::math::collect_and_convert_omath(reader, budget);
  }
  return std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto budget = extraction::SecurityBudget::with_defaults();
  budget.max_iterations = 200'000;
  budget.max_depth = 512;
  const Result<std::string> first = convert(input, budget);
  if (!first.ok()) return 0;
  if (utils::is_valid_utf8(input) && !utils::is_valid_utf8(*first)) __builtin_trap();
  auto again = extraction::SecurityBudget::with_defaults();
  again.max_iterations = 200'000;
  again.max_depth = 512;
  const Result<std::string> second = convert(input, again);
  if (!second.ok() || *second != *first) __builtin_trap();
  return 0;
}
