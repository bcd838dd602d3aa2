// Office Math to LaTeX: the constructs, their properties and defaults, the reader position after
// a conversion, the budget, and the pandoc-made equations against their golden LaTeX.

#include <string>

#include <gtest/gtest.h>

#include "support/math_fixtures.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/math/omml.hpp"

namespace zembra::extraction::docx::math {
namespace {

using extractors::security::SecurityError;
using extractors::security::SecurityErrorKind;

std::string r(std::string_view text) { return "<m:r><m:t>" + std::string(text) + "</m:t></m:r>"; }
std::string e(std::string_view inner, std::string_view name = "m:e") {
  return "<" + std::string(name) + ">" + std::string(inner) + "</" + std::string(name) + ">";
}

// Converts `body` as the content of one equation (or equation paragraph).
Result<std::string> convert(const std::string& body, SecurityBudget& budget, bool para = false) {
  const std::string root = para ? "m:oMathPara" : "m:oMath";
  const std::string xml = "<" + root + ">" + body + "</" + root + ">";
  // The reader's own depth limit is set aside: these tests are about the budget's.
  xml::ReaderOptions options;
  options.max_depth = 1u << 20;
  xml::PullReader reader(xml, options);
  xml::Event start;
  EXPECT_TRUE(reader.read(start));
  return para ? collect_and_convert_omath_para(reader, budget) : collect_and_convert_omath(reader, budget);
}

std::string convert(const std::string& body, bool para = false) {
  auto budget = SecurityBudget::with_defaults();
  auto latex = convert(body, budget, para);
  return latex.ok() ? *latex : "error: " + latex.error().to_string();
}

struct Case {
  std::string omml;
  std::string latex;
};

TEST(Omml, ConstructsBecomeLatex) {
  const std::string x = e(r("x"));
  const Case cases[] = {
      // scripts
      {"<m:sSup>" + x + e(r("2"), "m:sup") + "</m:sSup>", "x^{2}"},
      {"<m:sSup>" + e(r("ab")) + e(r("2"), "m:sup") + "</m:sSup>", "{ab}^{2}"},
      {"<m:sSup>" + e(r("α")) + e(r("2"), "m:sup") + "</m:sSup>", "\\alpha ^{2}"},
      {"<m:sSup><m:e/>" + e(r("2"), "m:sup") + "</m:sSup>", "^{2}"},
      {"<m:sSup>" + e(r("a")) + e(r("2"), "m:sup") + e(r("b")) + "</m:sSup>", "b^{2}"},  // last m:e wins
      {"<m:sSub><m:sSubPr><m:ctrlPr/></m:sSubPr>" + x + e(r("i"), "m:sub") + "</m:sSub>", "x_{i}"},
      {"<m:sSubSup>" + x + e(r("i"), "m:sub") + e(r("2"), "m:sup") + "</m:sSubSup>", "x_{i}^{2}"},
      {"<m:sPre>" + e(r("a"), "m:sub") + e(r("b"), "m:sup") + x + "</m:sPre>", "{}_{a}^{b}x"},
      // fractions
      {"<m:f>" + e(r("a"), "m:num") + e(r("b"), "m:den") + "</m:f>", "\\frac{a}{b}"},
      {"<m:f><m:fPr><m:type m:val=\"noBar\"/></m:fPr>" + e(r("a"), "m:num") + e(r("b"), "m:den") + "</m:f>",
       "\\binom{a}{b}"},
      {"<m:f><m:fPr><m:type m:val=\"lin\"/></m:fPr>" + e(r("ab"), "m:num") + e(r("c"), "m:den") + "</m:f>",
       "{ab}/c"},
      {"<m:f><m:fPr><m:type m:val=\"foo\"/></m:fPr><m:num/><m:den/></m:f>", "\\frac{}{}"},
      // radicals: the degree shows unless hidden
      {"<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/>" + x + "</m:rad>", "\\sqrt{x}"},
      {"<m:rad><m:radPr><m:degHide/></m:radPr>" + e(r("3"), "m:deg") + x + "</m:rad>", "\\sqrt{x}"},
      {"<m:rad>" + e(r("3"), "m:deg") + x + "</m:rad>", "\\sqrt[3]{x}"},
      {"<m:rad><m:radPr><m:degHide m:val=\"off\"/></m:radPr>" + e(r("3"), "m:deg") + x + "</m:rad>",
       "\\sqrt[3]{x}"},
      {"<m:rad><m:radPr><m:degHide m:val=\"0\"/></m:radPr>" + e(r("3"), "m:deg") + x + "</m:rad>",
       "\\sqrt[3]{x}"},
      // n-ary operators
      {"<m:nary>" + e(r("0"), "m:sub") + e(r("1"), "m:sup") + x + "</m:nary>", "\\int_{0}^{1}{x}"},
      {"<m:nary><m:naryPr><m:chr m:val=\"∑\"/><m:supHide/></m:naryPr>" + e(r("0"), "m:sub") +
           e(r("1"), "m:sup") + x + "</m:nary>",
       "\\sum_{0}{x}"},
      {"<m:nary><m:naryPr><m:chr m:val=\"⨁\"/></m:naryPr>" + e(r("i"), "m:sub") + x + "</m:nary>", "⨁_{i}{x}"},
      {"<m:nary><m:naryPr><m:chr m:val=\"\"/></m:naryPr>" + x + "</m:nary>", "{x}"},
      {"<m:nary><m:naryPr><m:chr m:val=\"∑\"/></m:naryPr></m:nary>" + r("x"), "\\sum x"},
      // delimiters
      {"<m:d>" + x + "</m:d>", "\\left(x\\right)"},
      {"<m:d>" + e(r("a")) + e(r("b")) + "</m:d>", "\\left(a \\mid b\\right)"},
      {"<m:d><m:dPr><m:begChr m:val=\"{\"/><m:endChr m:val=\"\"/></m:dPr>" + x + "</m:d>", "\\left\\{x\\right."},
      {"<m:d><m:dPr><m:begChr m:val=\"⟨\"/><m:sepChr m:val=\",\"/><m:endChr m:val=\"⟩\"/></m:dPr>" + e(r("a")) +
           e(r("b")) + "</m:d>",
       "\\left\\langle a,b\\right\\rangle "},
      {"<m:d><m:dPr><m:begChr m:val=\"⌊\"/><m:endChr m:val=\"‖\"/></m:dPr></m:d>", "\\left\\lfloor \\right\\|"},
      // functions
      {"<m:func>" + e(r("sin"), "m:fName") + x + "</m:func>", "\\sin{x}"},
      {"<m:func>" + e(r(" sin "), "m:fName") + x + "</m:func>", "\\sin{x}"},
      {"<m:func>" + e(r("arcsin"), "m:fName") + x + "</m:func>", "\\mathrm{arcsin}{x}"},
      {"<m:func>" + e("<m:limLow>" + e(r("lim")) + e(r("n"), "m:lim") + "</m:limLow>", "m:fName") + x + "</m:func>",
       "\\mathrm{\\underset{n}{lim}}{x}"},
      // accents and bars
      {"<m:acc>" + x + "</m:acc>", "\\hat{x}"},
      {"<m:acc><m:accPr><m:chr m:val=\"~\"/></m:accPr>" + x + "</m:acc>", "\\tilde{x}"},
      {"<m:acc><m:accPr><m:chr m:val=\"\u20D7\"/></m:accPr>" + x + "</m:acc>", "\\vec{x}"},
      {"<m:acc><m:accPr><m:chr m:val=\"\u00AF\"/></m:accPr>" + x + "</m:acc>", "\\bar{x}"},
      {"<m:bar>" + x + "</m:bar>", "\\overline{x}"},
      {"<m:bar><m:barPr><m:pos m:val=\"bot\"/></m:barPr>" + x + "</m:bar>", "\\underline{x}"},
      // arrays, limits, boxes
      {"<m:m><m:mPr/><m:mr>" + e(r("a")) + e(r("b")) + "</m:mr><m:mr>" + e(r("c")) + e(r("d")) + "</m:mr></m:m>",
       "\\begin{matrix}a & b \\\\ c & d\\end{matrix}"},
      {"<m:m><m:mr></m:mr><m:mr>" + e(r("c")) + "</m:mr></m:m>", "\\begin{matrix} \\\\ c\\end{matrix}"},
      {"<m:eqArr>" + e(r("a")) + e(r("b")) + "</m:eqArr>", "\\begin{aligned}a \\\\ b\\end{aligned}"},
      {"<m:limLow>" + e(r("lim")) + e(r("n"), "m:lim") + "</m:limLow>", "\\underset{n}{lim}"},
      {"<m:limUpp>" + x + e(r("y"), "m:lim") + "</m:limUpp>", "\\overset{y}{x}"},
      {"<m:borderBox>" + x + "</m:borderBox>", "\\boxed{x}"},
      {"<m:box><m:boxPr/>" + e(r("a")) + e(r("b")) + "</m:box>", "ab"},
      {"<m:phant>" + x + "</m:phant>", "x"},
      // runs
      {"<m:r><m:rPr><m:sty m:val=\"p\"/></m:rPr><m:t>a</m:t><m:t>b</m:t></m:r>", "ab"},
      {"<m:r>loose<m:t>x</m:t></m:r>", "x"},
      {"<m:r><m:t>&lt;&amp;&unknown;</m:t></m:r>", "<\\&"},
      {"<m:r><m:t>a\r\nb</m:t></m:r>", "a\nb"},
      {"<m:r/>", ""},
      // what is not read
      {"<m:groupChr>" + x + "</m:groupChr><w:r><w:t>word</w:t></w:r>" + r("y"), "y"},
      {"loose text" + r("y"), "y"},
      {"<m:sSup><w:x>" + e(r("q")) + "</w:x>" + e(r("2"), "m:sup") + "</m:sSup>", "q^{2}"},  // passed over
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.omml), c.latex) << c.omml;
}

TEST(Omml, EquationParagraphsJoinTheirEquations) {
  const std::string a = "<m:oMath>" + r("a") + "</m:oMath>";
  const std::string b = "<m:oMath>" + r("b") + "</m:oMath>";
  const Case cases[] = {
      {a + b, "a \\\\ b"},
      {a + "<m:oMath></m:oMath>", "a"},
      {"<m:oMathParaPr/>" + r("c"), "c"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.omml, true), c.latex) << c.omml;
}

TEST(Omml, ReadingEndsJustAfterTheEquationOrWithTheInput) {
  const std::string xml = "<w:p><m:oMath>" + r("x") + "</m:oMath><w:r/></w:p>";
  xml::PullReader reader(xml);
  xml::Event event;
  ASSERT_TRUE(reader.read(event) && reader.read(event));
  auto budget = SecurityBudget::with_defaults();
  EXPECT_EQ(*collect_and_convert_omath(reader, budget), "x");
  ASSERT_TRUE(reader.read(event));
  EXPECT_EQ(event.kind, xml::EventKind::Empty);
  EXPECT_EQ(event.name, "w:r");
  EXPECT_EQ(budget.depth, 0u);

  // A truncated equation gives what was read; so does one the reader fails inside.
  for (const std::string broken : {"<m:oMath><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num>",
                                   "<m:oMath><m:f><m:num><m:r><m:t>a</m:t></m:r></m:num></m:oops>"}) {
    xml::PullReader truncated(broken);
    ASSERT_TRUE(truncated.read(event));
    auto fresh = SecurityBudget::with_defaults();
    EXPECT_EQ(*collect_and_convert_omath(truncated, fresh), "\\frac{a}{}") << broken;
  }
}

TEST(Omml, NodesKeepTheirArgumentsAndProperties) {
  const std::string xml = "<m:oMath><m:nary><m:naryPr><m:chr m:val=\"∑\"/><m:subHide m:val=\"on\"/></m:naryPr>" +
                          e(r("i"), "m:sub") + e(r("x")) + "</m:nary><m:d>" + e(r("a")) + e(r("b")) + e(r("c")) +
                          "</m:d></m:oMath>";
  xml::PullReader reader(xml);
  xml::Event event;
  ASSERT_TRUE(reader.read(event));
  auto budget = SecurityBudget::with_defaults();
  const NodeList nodes = *collect_children(reader, "m:oMath", budget);
  ASSERT_EQ(nodes.size(), 2u);
  const auto& nary = std::get<MathNode::Nary>(nodes[0].value);
  EXPECT_EQ(nary.chr, "∑");
  EXPECT_TRUE(nary.sub_hide);
  EXPECT_FALSE(nary.sup_hide);
  ASSERT_EQ(nary.sub.size(), 1u);
  EXPECT_EQ(std::get<MathNode::Run>(nary.sub[0].value).text, "i");
  const auto& delimiter = std::get<MathNode::Delimiter>(nodes[1].value);
  EXPECT_EQ(delimiter.beg_chr, "(");
  EXPECT_EQ(delimiter.end_chr, ")");
  EXPECT_EQ(delimiter.sep_chr, "|");
  EXPECT_EQ(delimiter.elements.size(), 3u);
}

const SecurityError& violation(const ZembraError& error) {
  static const SecurityError none = SecurityError::too_many_files(0, 0);
  const auto* cause = error.source_as<SecurityError>();
  return cause ? *cause : none;
}

TEST(Omml, TheBudgetStopsDeepLongAndEndlessEquations) {
  // Inside the equation, 1,022 nested groups with a run and its text are 1,024 levels and read;
  // with one group more the text element is the 1,025th level and fails.
  for (const std::size_t levels : {1'022u, 1'023u}) {
    std::string body;
    for (std::size_t i = 0; i < levels; ++i) body += "<m:oMath>";
    body += r("x");
    for (std::size_t i = 0; i < levels; ++i) body += "</m:oMath>";
    auto budget = SecurityBudget::with_defaults();
    auto latex = convert(body, budget);
    if (levels == 1'022u) {
      ASSERT_TRUE(latex.ok()) << latex.error().to_string();
      EXPECT_EQ(*latex, "x");
    } else {
      ASSERT_FALSE(latex.ok());
      EXPECT_EQ(violation(latex.error()).kind(), SecurityErrorKind::NestingTooDeep);
      EXPECT_EQ(latex.error().message(), "Nesting too deep: 1025 levels (max: 1024)");
    }
  }
  // A hundred thousand levels end in the same error, without exhausting the stack.
  {
    std::string body;
    for (int i = 0; i < 100'000; ++i) body += "<m:sSup><m:e>";
    auto budget = SecurityBudget::with_defaults();
    auto latex = convert(body, budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(latex.error().message(), "Nesting too deep: 1025 levels (max: 1024)");
  }
  // The caller's count goes on: with the depth already at its limit the first start tag fails.
  {
    auto budget = SecurityBudget::with_defaults();
    budget.depth = budget.max_depth;
    auto latex = convert(r("x"), budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(violation(latex.error()).kind(), SecurityErrorKind::NestingTooDeep);
  }
  // Every event is one iteration.
  {
    auto budget = SecurityBudget::with_defaults();
    budget.max_iterations = 5;
    auto latex = convert(r("x") + r("y"), budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(latex.error().message(), "Too many iterations: 6 (max: 5)");
    EXPECT_EQ(budget.iterations, 6u);
  }
  // One text longer than the entity limit fails even though the total is small; the total is
  // counted over the budget's life.
  {
    auto budget = SecurityBudget::with_defaults();
    budget.max_entity_length = 4;
    auto latex = convert(r("abcde"), budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(latex.error().message(), "Entity too long: 5 chars (max: 4)");
  }
  {
    auto budget = SecurityBudget::with_defaults();
    budget.max_content_size = 5;
    ASSERT_TRUE(convert(r("abc"), budget).ok());
    auto latex = convert(r("d&amp;e"), budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(latex.error().message(), "Content too large: 6 bytes (max: 5 bytes)");
  }
}

TEST(Omml, APassedOverTagInAMatrixRowCannotLowerTheDepth) {
  // Elements passed over inside a row take no depth step either way, so they cannot make room
  // for deeper nesting than the limit.
  std::string row = "<m:m><m:mr>";
  for (int i = 0; i < 50; ++i) row += "<w:x></w:x>";
  row += e(r("a")) + "</m:mr></m:m>";
  auto budget = SecurityBudget::with_defaults();
  budget.depth = 7;
  auto latex = convert(row, budget);
  ASSERT_TRUE(latex.ok());
  EXPECT_EQ(*latex, "\\begin{matrix}a\\end{matrix}");
  EXPECT_EQ(budget.depth, 6u);  // the equation's own end tag steps out once
}

TEST(Omml, PandocEquationsGiveTheirGoldenLatex) {
  const auto latex = testing::convert_omml_equations(testing::read_math_fixture("equations.document.xml"));
  const auto golden = testing::read_golden_lines("omml.golden");
  ASSERT_EQ(latex.size(), 40u);
  ASSERT_EQ(golden.size(), 40u);
  for (std::size_t i = 0; i < latex.size(); ++i) EXPECT_EQ(latex[i], golden[i]) << "equation " << i + 1;
}

}  // namespace
}  // namespace zembra::extraction::docx::math
