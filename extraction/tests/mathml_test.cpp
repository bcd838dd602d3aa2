// MathML to LaTeX: presentation and content markup, annotations, the element choice, the
// budget, and the pandoc-made equations against their golden LaTeX.

#include <string>

#include <gtest/gtest.h>

#include "support/math_fixtures.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/math/mathml.hpp"

namespace zembra::extraction::mathml {
namespace {

std::string convert(const std::string& text) {
  auto budget = SecurityBudget::with_defaults();
  auto latex = convert_mathml_str_to_latex(text, budget);
  return latex.ok() ? *latex : "error: " + latex.error().to_string();
}

std::string math(const std::string& inner) { return "<math>" + inner + "</math>"; }

struct Case {
  std::string mathml;
  std::string latex;
};

TEST(MathmlPresentation, ElementsBecomeLatex) {
  const Case cases[] = {
      {math("<msup><mi>x</mi><mn>2</mn></msup>"), "x^{2}"},
      {math("<msup><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mn>2</mn></msup>"), "{a+b}^{2}"},
      {math("<msup><mrow/><mn>2</mn></msup>"), "{}^{2}"},
      {math("<msup><mi>x</mi></msup>"), "x^{}"},
      {math("<msub><mi>α</mi><mi>i</mi></msub>"), "\\alpha _{i}"},
      {math("<msubsup><mo>∫</mo><mn>0</mn><mn>1</mn></msubsup>"), "\\int _{0}^{1}"},
      {math("<mfrac><mi>a</mi><mi>b</mi></mfrac>"), "\\frac{a}{b}"},
      {math("<mroot><mi>x</mi><mn>3</mn></mroot>"), "\\sqrt[3]{x}"},
      {math("<msqrt><mi>x</mi><mi>y</mi></msqrt>"), "\\sqrt{xy}"},
      {math("<mover><mi>x</mi><mo>^</mo></mover>"), "\\hat{x}"},
      {math("<mover><mi>x</mi><mo>\u00AF</mo></mover>"), "\\bar{x}"},
      {math("<mover><mrow><mi>a</mi><mi>b</mi></mrow><mo>\u00AF</mo></mover>"), "\\overline{ab}"},
      {math("<mover><mi>v</mi><mo>→</mo></mover>"), "\\vec{v}"},
      {math("<mover><mrow><mi>v</mi><mi>w</mi></mrow><mo>→</mo></mover>"), "\\overrightarrow{vw}"},
      {math("<mover><mi>x</mi><mi>y</mi></mover>"), "\\overset{y}{x}"},
      {math("<mover><mover><mi>x</mi><mo>~</mo></mover><mo>\u00AF</mo></mover>"), "\\overline{\\tilde{x}}"},
      {math("<munder><mi>x</mi><mo>_</mo></munder>"), "\\underline{x}"},
      {math("<munder><mi>x</mi><mi>n</mi></munder>"), "\\underset{n}{x}"},
      {math("<munderover><mo>∑</mo><mi>i</mi><mi>n</mi></munderover>"), "\\overset{n}{\\underset{i}{\\sum }}"},
      {math("<mfenced><mi>a</mi><mi>b</mi></mfenced>"), "\\left(a,b\\right)"},
      {math("<mfenced open=\"[\" close=\"]\"><mi>a</mi><mo>+</mo><mi>b</mi></mfenced>"), "\\left[a+b\\right]"},
      {math("<mfenced separators=\";,\"><mi>a</mi><mi>b</mi></mfenced>"), "\\left(a;b\\right)"},
      {math("<mfenced separators=\"\"><mi>a</mi><mi>b</mi></mfenced>"), "\\left(a,b\\right)"},
      {math("<mfenced open=\"(\" close=\"\"><mi>a</mi></mfenced>"), "\\left(a\\right."},
      {math("<mfenced open=\"&lt;&lt;\" close=\"|\"><mi>a</mi></mfenced>"), "<<a|"},
      {math("<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr>"
            "<mtr><mtd><mn>3</mn></mtd><mtd><mn>4</mn></mtd></mtr></mtable>"),
       "\\begin{matrix}1 & 2 \\\\ 3 & 4\\end{matrix}"},
      {math("<mtable><mlabeledtr><mtd>9</mtd></mlabeledtr><mtr/><mtr><mtd>a</mtd></mtr></mtable>"),
       "\\begin{matrix} \\\\ a\\end{matrix}"},
      {math("<mtext>50%</mtext>"), "\\text{50\\%}"},
      {math("<mtext>α-test ^~\\</mtext>"), "\\alpha \\text{-test \\textasciicircum \\textasciitilde \\textbackslash }"},
      {math("<mi>x</mi><mspace width=\"2em\"/><mi>y</mi>"), "x y"},
      {math("<mi>sin</mi><mo>{</mo>"), "sin\\{"},
      {math("<mi>f</mi><mo>\u2061</mo>"), "f\u2061"},
      {math("<mi>a\uE000b</mi>"), "ab"},  // private use removed
      {math("<mtext>a<mglyph/>b</mtext><mi><b>x</b></mi>"), "\\text{ab}"},
      {math("<mrow> a <mi>b</mi></mrow>"), " a b"},
      {math("<mphantom><mi>x</mi></mphantom>"), "\\phantom{x}"},
      {math("<menclose notation=\"box\"><mi>x</mi></menclose><maction><mi>a</mi><mi>b</mi></maction>"), "xab"},
      {"<MATH><MSUP><MI>x</MI><MN>2</MN></MSUP></MATH>", "x^{2}"},
      {"<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:msup><m:mi>x</m:mi><m:mn>2</m:mn></m:msup></m:math>",
       "x^{2}"},
      // the element chosen, and what cannot be parsed
      {"<html><body><p>t</p><math><mi>y</mi></math></body></html>", "y"},
      {"<div><mi>z</mi></div>", "z"},
      {"<!DOCTYPE math [<!ENTITY e \"x\">]><math><mi>q</mi></math>", "q"},
      {math("<mi>&alpha;</mi>"), ""},
      {"<math><mi>x</math>", ""},
      {"<m:math><m:mi>x</m:mi></m:math>", ""},  // undeclared prefix
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.mathml), c.latex) << c.mathml;
}

TEST(MathmlPresentation, AnnotationsArePreferredInTheirOrder) {
  const std::string content = "<annotation-xml encoding=\" MathML-Content \"><apply><plus/><ci>a</ci><ci>b</ci>"
                              "</apply></annotation-xml>";
  const Case cases[] = {
      {math("<semantics><mi>p</mi><annotation encoding=\" LaTeX \">$x^2$</annotation></semantics>"), "x^2"},
      {math("<semantics><mi>p</mi><annotation encoding=\"application/x-tex\">{\\displaystyle x}</annotation>"
            "</semantics>"),
       "x"},
      {math("<semantics><mi>p</mi><annotation encoding=\"text/plain\">t</annotation>"
            "<annotation encoding=\"TeX\">  </annotation></semantics>"),
       "p"},
      {math("<semantics><mrow/>" + content + "</semantics>"), "a+b"},
      {math("<semantics><mi>p</mi>" + content + "</semantics>"), "p"},
      {math("<semantics><mrow/><annotation-xml encoding=\"text/html\"><b>x</b></annotation-xml></semantics>"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.mathml), c.latex) << c.mathml;
}

TEST(MathmlPresentation, StyleWrappersAreRemovedOnlyWhole) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{\\displaystyle x^2}", "x^2"}, {"{\\displaystyle a}{b}", "{\\displaystyle a}{b}"},
      {"{\\textstyle}", ""},           {"{\\textstyle", "{\\textstyle"},
      {"{\\textstyleA}", "A"},         {"{\\scriptstyle {y}}", "{y}"},
      {"x", "x"},                      {"{\\displaystyle}", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(strip_style_wrapper(in), out) << in;
}

TEST(MathmlContent, ApplicationsAndConstantsBecomeLatex) {
  const auto apply = [](std::string_view op, std::string_view args) {
    return "<apply><" + std::string(op) + "/>" + std::string(args) + "</apply>";
  };
  const std::string abc = "<ci>a</ci><ci>b</ci><ci>c</ci>";
  const Case cases[] = {
      {apply("plus", abc), "a+b+c"},
      {apply("times", abc), "a \\times b \\times c"},
      {apply("minus", "<ci>x</ci>"), "-x"},
      {apply("minus", "<ci>x</ci><ci>y</ci>"), "x-y"},
      {apply("eq", "<ci>x</ci><cn>1</cn>"), "x=1"},
      {apply("lt", "<ci>x</ci><cn>0</cn>"), "x < 0"},
      {apply("sin", "<ci>x</ci>"), "\\sin\\left(x\\right)"},
      {apply("sin", ""), "\\sin\\left(\\right)"},
      {apply("plus", ""), ""},
      {"<apply/>", ""},
      {apply("power", "<ci>x</ci><cn>2</cn>"), "x^{2}"},
      {apply("power", abc), "\\operatorname{power}\\left(a, b, c\\right)"},
      {apply("root", "<ci>x</ci>"), "\\sqrt{x}"},
      {apply("root", "<degree><cn>2</cn></degree><ci>x</ci>"), "\\sqrt{x}"},
      {apply("root", "<degree><cn>3</cn></degree><ci>x</ci>"), "\\sqrt[3]{x}"},
      {apply("diff", "<ci>f</ci>"), "\\frac{d}{dx}f"},
      {apply("diff", "<bvar><ci>t</ci></bvar><ci>f</ci>"), "\\frac{d}{dt}f"},
      {apply("int", "<bvar><ci>x</ci></bvar><ci>f</ci>"), "\\int_{x} f\\,dx"},
      {apply("sum", "<bvar><ci>i</ci></bvar><lowlimit><cn>1</cn></lowlimit><uplimit><ci>n</ci></uplimit><ci>i</ci>"),
       "\\sum_{i=1}^{n} i"},
      {apply("int", "<bvar><ci>x</ci></bvar><lowlimit><cn>0</cn></lowlimit><uplimit><cn>1</cn></uplimit>" +
                        apply("power", "<ci>x</ci><cn>2</cn>")),
       "\\int_{x=0}^{1} x^{2}\\,dx"},
      {apply("product", "<condition><ci>k</ci></condition><ci>k</ci>"), "\\prod_{k} k"},
      {apply("abs", "<ci>x</ci>"), "\\left|x\\right|"},
      {apply("factorial", "<ci>n</ci>"), "n!"},
      {apply("floor", "<ci>x</ci>"), "\\lfloor x\\rfloor"},
      {apply("log", "<logbase>2</logbase><ci>x</ci>"), "\\log\\left(2, x\\right)"},
      {apply("frobnicate", "<ci>x</ci>"), "\\operatorname{frobnicate}\\left(x\\right)"},
      {apply("times", apply("plus", "<ci>a</ci><ci>b</ci>") + "<ci>c</ci>"), "a+b \\times c"},
      {"<ci>α</ci>", "\\alpha "},
      {"<ci> x </ci>", "x"},
      {"<ci>a_b</ci>", "a\\_b"},
      {"<ci><mi>x</mi></ci>", ""},
      {"<bvar>x</bvar>", "x"},
      {"<set><ci>a</ci><ci>b</ci></set>", "\\{a, b\\}"},
      {"<list><ci>a</ci><ci>b</ci></list>", "\\left(a, b\\right)"},
      {"<matrix><matrixrow><cn>1</cn><cn>0</cn></matrixrow><matrixrow><cn>0</cn><cn>1</cn></matrixrow></matrix>",
       "\\begin{pmatrix}1 & 0 \\\\ 0 & 1\\end{pmatrix}"},
      {"<vector><ci>a</ci><ci>b</ci></vector>", "\\begin{pmatrix}a \\\\ b\\end{pmatrix}"},
      {"<piecewise><piece><cn>1</cn>" + apply("gt", "<ci>x</ci><cn>0</cn>") +
           "</piece><otherwise><cn>0</cn></otherwise></piecewise>",
       "\\begin{cases}1 & \\text{if }x > 0 \\\\ 0 & \\text{otherwise}\\end{cases}"},
      // constants are content markup only inside content markup
      {"<set><pi/><infinity/><true/><emptyset/></set>", "\\{\\pi, \\infty, \\text{true}, \\emptyset\\}"},
      {"<pi/>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(math(c.mathml)), c.latex) << c.mathml;
}

using extractors::security::SecurityError;
using extractors::security::SecurityErrorKind;

TEST(MathmlBudget, DepthStepsTextsAndIterationsAreCharged) {
  // "math" plus 1,023 nested rows read; with one row more the 1,025th level fails.
  for (const std::size_t rows : {1'023u, 1'024u}) {
    std::string text = "<math>";
    for (std::size_t i = 0; i < rows; ++i) text += "<mrow>";
    for (std::size_t i = 0; i < rows; ++i) text += "</mrow>";
    text += "</math>";
    auto budget = SecurityBudget::with_defaults();
    auto latex = convert_mathml_str_to_latex(text, budget);
    if (rows == 1'023u) {
      ASSERT_TRUE(latex.ok()) << latex.error().to_string();
      EXPECT_EQ(budget.depth, 0u);
    } else {
      ASSERT_FALSE(latex.ok());
      EXPECT_EQ(latex.error().message(), "Nesting too deep: 1025 levels (max: 1024)");
      EXPECT_EQ(latex.error().source_as<SecurityError>()->kind(), SecurityErrorKind::NestingTooDeep);
    }
  }
  {
    // A hundred thousand levels: the tree is built without recursion, the reading stops at 1,025.
    std::string text = "<math>";
    for (int i = 0; i < 100'000; ++i) text += "<msup><mrow>";
    for (int i = 0; i < 100'000; ++i) text += "</mrow></msup>";
    text += "</math>";
    auto budget = SecurityBudget::with_defaults();
    auto latex = convert_mathml_str_to_latex(text, budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(latex.error().message(), "Nesting too deep: 1025 levels (max: 1024)");
  }
  {
    auto budget = SecurityBudget::with_defaults();
    ASSERT_TRUE(convert_mathml_str_to_latex("<math><mi>x</mi></math>", budget).ok());
    EXPECT_EQ(budget.iterations, 3u);  // the math element, its child, the mi element
  }
  {
    auto budget = SecurityBudget::with_defaults();
    const std::string text = "<math><mi>" + std::string(1'048'577, 'x') + "</mi></math>";
    auto latex = convert_mathml_str_to_latex(text, budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(latex.error().message(), "Entity too long: 1048577 chars (max: 1048576)");
  }
  {
    auto budget = SecurityBudget::with_defaults();
    budget.max_iterations = 1'000;
    std::string text = "<math>";
    for (int i = 0; i < 2'000; ++i) text += "<mi>x</mi>";
    text += "</math>";
    auto latex = convert_mathml_str_to_latex(text, budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(latex.error().message(), "Too many iterations: 1001 (max: 1000)");
  }
  {
    // A cancelled token is seen within 4,096 steps (3,001 tree nodes, fewer than the tree's own
    // polling interval, and two steps each).
    std::string text = "<math>";
    for (int i = 0; i < 3'000; ++i) text += "<mrow/>";
    text += "</math>";
    CancellationToken token;
    token.cancel();
    auto budget = SecurityBudget::with_defaults();
    budget.token = &token;
    auto latex = convert_mathml_str_to_latex(text, budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(latex.error().kind(), ErrorKind::Cancelled);
    EXPECT_EQ(budget.iterations, 4'096u);
  }
  {
    // Content markup is charged for its depth too.
    std::string text = "<math>";
    for (int i = 0; i < 2'000; ++i) text += "<apply><plus/>";
    for (int i = 0; i < 2'000; ++i) text += "</apply>";
    text += "</math>";
    auto budget = SecurityBudget::with_defaults();
    auto latex = convert_mathml_str_to_latex(text, budget);
    ASSERT_FALSE(latex.ok());
    EXPECT_EQ(latex.error().source_as<SecurityError>()->kind(), SecurityErrorKind::NestingTooDeep);
  }
}

TEST(MathmlPresentation, NestedAccentsAreWrittenInLinearTime) {
  // Each level writes its base once; a doubling writer would not finish 60 levels.
  std::string text = "<math>";
  for (int i = 0; i < 60; ++i) text += "<mover>";
  text += "<mi>x</mi>";
  for (int i = 0; i < 60; ++i) text += "<mo>\u00AF</mo></mover>";
  text += "</math>";
  const std::string latex = convert(text);
  EXPECT_TRUE(latex.starts_with("\\overline{\\overline{")) << latex.substr(0, 40);
  EXPECT_NE(latex.find("\\bar{x}"), std::string::npos);
}

TEST(MathmlFixtures, PandocEquationsGiveTheirGoldenLatex) {
  const std::pair<const char*, const char*> sets[] = {
      {"equations.html", "mathml_annotated.golden"},
      {"equations.presentation.html", "mathml_presentation.golden"},
      {"content.xml", "mathml_content.golden"},
  };
  for (const auto& [fixture, golden_name] : sets) {
    const auto latex = testing::convert_mathml_elements(testing::read_math_fixture(fixture));
    const auto golden = testing::read_golden_lines(golden_name);
    ASSERT_FALSE(latex.empty()) << fixture;
    ASSERT_EQ(latex.size(), golden.size()) << fixture;
    for (std::size_t i = 0; i < latex.size(); ++i) EXPECT_EQ(latex[i], golden[i]) << fixture << " #" << i + 1;
  }
}

}  // namespace
}  // namespace zembra::extraction::mathml
