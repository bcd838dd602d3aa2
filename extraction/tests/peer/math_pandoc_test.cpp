// Every formula the math converters produce from the equation fixtures is TeX that pandoc's TeX
// math reader accepts: pandoc turns each "$...$" into MathML and warns about none.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/math_fixtures.hpp"
#include "zembra/utils/text.hpp"

namespace zembra {
namespace {

std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MathPandocPeer, PandocReadsEveryProducedFormula) {
  std::vector<std::string> formulas;
  const auto add = [&](const std::vector<std::string>& produced) {
    for (const auto& latex : produced) {
      const std::string_view trimmed = utils::trim_unicode_white_space(latex);
      ASSERT_FALSE(trimmed.starts_with("error: ")) << latex;
      if (!trimmed.empty()) formulas.emplace_back(trimmed);
    }
  };
  add(testing::convert_omml_equations(testing::read_math_fixture("equations.document.xml")));
  add(testing::convert_mathml_elements(testing::read_math_fixture("equations.html")));
  add(testing::convert_mathml_elements(testing::read_math_fixture("equations.presentation.html")));
  add(testing::convert_mathml_elements(testing::read_math_fixture("content.xml")));
  ASSERT_GE(formulas.size(), 140u);

  const auto dir = std::filesystem::temp_directory_path() / ("zembra_math_peer_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream markdown(dir / "formulas.md", std::ios::binary);
    for (const auto& formula : formulas) markdown << "$" << formula << "$\n\n";
  }
  const std::string html = run("pandoc -f markdown -t html --mathml '" + (dir / "formulas.md").string() + "' 2>'" +
                               (dir / "warnings.txt").string() + "'");
  std::ifstream warnings_file(dir / "warnings.txt");
  std::stringstream warnings;
  warnings << warnings_file.rdbuf();
  std::filesystem::remove_all(dir);

  EXPECT_EQ(warnings.str(), "");
  EXPECT_EQ(count(html, "<math"), formulas.size());
  EXPECT_EQ(count(html, "class=\"math"), 0u) << "a formula pandoc kept as raw TeX";
}

}  // namespace
}  // namespace zembra
