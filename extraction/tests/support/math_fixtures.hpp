#pragma once

// The equation fixtures of the math converters (tests/fixtures/math/, made by
// fixtures/make/math.sh): each equation of the pandoc-made Word document and HTML page converted
// to LaTeX, and the golden lists they are compared with (one formula per line).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zembra/math/mathml.hpp"
#include "zembra/math/omml.hpp"
#include "zembra/xml/pull_reader.hpp"

namespace zembra::testing {

#ifndef ZEMBRA_SOURCE_FALLBACK
#define ZEMBRA_SOURCE_FALLBACK "."
#endif

inline std::filesystem::path math_fixture_dir() {
  const char* root = std::getenv("ZEMBRA_SOURCE_DIR");
  return std::filesystem::path(root ? root : ZEMBRA_SOURCE_FALLBACK) / "tests" / "fixtures" / "math";
}

inline std::string read_math_fixture(const std::string& name) {
  std::ifstream in(math_fixture_dir() / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> read_golden_lines(const std::string& name) {
  std::istringstream in(read_math_fixture(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every equation of a WordprocessingML body, in order: an "m:oMathPara" as one, an "m:oMath"
// outside one as one.
inline std::vector<std::string> convert_omml_equations(std::string_view document) {
  std::vector<std::string> out;
  xml::PullReader reader(document);
  xml::Event event;
  while (reader.read(event) && event.kind != xml::EventKind::Eof) {
    if (event.kind != xml::EventKind::Start) continue;
    auto budget = extraction::SecurityBudget::with_defaults();
    if (event.name == "m:oMathPara") {
      auto latex = extraction::docx::math::collect_and_convert_omath_para(reader, budget);
      out.push_back(latex.ok() ? *latex : "error: " + latex.error().to_string());
    } else if (event.name == "m:oMath") {
      auto latex = extraction::docx::math::collect_and_convert_omath(reader, budget);
      out.push_back(latex.ok() ? *latex : "error: " + latex.error().to_string());
    }
  }
  return out;
}

// Every "<math" ... "</math>" element of a text, converted one by one.
inline std::vector<std::string> convert_mathml_elements(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t at = text.find("<math"); at != std::string_view::npos; at = text.find("<math", at + 1)) {
    const std::size_t end = text.find("</math>", at);
    if (end == std::string_view::npos) break;
    auto budget = extraction::SecurityBudget::with_defaults();
    auto latex = extraction::mathml::convert_mathml_str_to_latex(text.substr(at, end + 7 - at), budget);
    out.push_back(latex.ok() ? *latex : "error: " + latex.error().to_string());
    at = end;
  }
  return out;
}

}  // namespace zembra::testing
