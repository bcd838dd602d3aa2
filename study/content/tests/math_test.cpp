#include <gtest/gtest.h>

#include <string>

#include "study/content/math/latex.hpp"
#include "study/content/math/mathml.hpp"

namespace varnel::study::cards::math {
namespace {

TEST(ValidateLatex, LengthAndCharacterRules) {
  const std::string length = "A formula must contain between 1 and 16,384 UTF-8 bytes.";
  const std::string control = "A formula contains invalid control characters.";
  struct Case {
    std::string source;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"", length},
      {"   ", length},
      {std::string(16384, 'x'), ""},
      {std::string(16384, 'x') + " ", length},
      {"a\tb\nc\rd", ""},
      {std::string("a\0b", 3), control},
      {"a\x1b", control},
      {"a\x7f", control},
      {"a\u0085", control},
      {"a\u009f", control},
      {"a\u00a0", ""},
      {"\\frac{1}{", ""},
      {"\u2003", length},  // only white space (an em space)
  };
  for (const auto& c : cases) {
    auto result = validate_latex(c.source);
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << c.source.substr(0, 20);
    } else {
      ASSERT_FALSE(result.has_value()) << c.source.substr(0, 20);
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

using Kind = MathFragment::Kind;

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<MathFragment> fragments;
  bool unclosed;
  bool legacy;
};

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, SplitsIntoTextAndFormulas) {
  const SplitCase& c = GetParam();
  auto split = split_delimited_latex(c.text);
  ASSERT_TRUE(split.has_value()) << split.error();
  EXPECT_EQ(split->fragments, c.fragments);
  EXPECT_EQ(split->has_unclosed_delimiter, c.unclosed);
  EXPECT_EQ(split->has_legacy_latex_block, c.legacy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTable,
    ::testing::Values(
        SplitCase{"inline_between_text", "a \\(x^2\\) b",
                  {{Kind::kText, "a ", false}, {Kind::kFormula, "x^2", false}, {Kind::kText, " b", false}}, false, false},
        SplitCase{"display_alone", "\\[x\\]", {{Kind::kFormula, "x", true}}, false, false},
        SplitCase{"bracket_inline", "[$]x[/$]", {{Kind::kFormula, "x", false}}, false, false},
        SplitCase{"bracket_display", "[$$]x[/$$]", {{Kind::kFormula, "x", true}}, false, false},
        SplitCase{"escaped_opening", "\\\\(x\\)", {{Kind::kText, "\\\\(x\\)", false}}, false, false},
        SplitCase{"triple_backslash_opens", "\\\\\\(x\\)", {{Kind::kText, "\\\\", false}, {Kind::kFormula, "x", false}}, false, false},
        SplitCase{"escaped_closing_skipped", "\\(a\\\\)b\\)", {{Kind::kFormula, "a\\\\)b", false}}, false, false},
        SplitCase{"unclosed", "\\(x", {{Kind::kText, "\\(x", false}}, true, false},
        SplitCase{"first_close_wins", "\\(x \\(y\\)", {{Kind::kFormula, "x \\(y", false}}, false, false},
        SplitCase{"legacy_block_kept", "[latex]\\frac{a}{b}[/latex] \\(y\\)",
                  {{Kind::kText, "[latex]\\frac{a}{b}[/latex] ", false}, {Kind::kFormula, "y", false}}, false, true},
        SplitCase{"legacy_unclosed", "a [latex]b", {{Kind::kText, "a [latex]b", false}}, true, true},
        SplitCase{"dollars_are_text", "$x$ and $$y$$", {{Kind::kText, "$x$ and $$y$$", false}}, false, false},
        SplitCase{"empty", "", {}, false, false}));

TEST(SplitDelimitedLatex, EmptyFormulasFailWithTheFormulaRule) {
  for (const char* text : {"\\(\\)", "[$] [/$]"}) {
    auto split = split_delimited_latex(text);
    ASSERT_FALSE(split.has_value()) << text;
    EXPECT_EQ(split.error(), "A formula must contain between 1 and 16,384 UTF-8 bytes.");
  }
}

TEST(SplitDelimitedLatex, FragmentLimit) {
  auto formulas = [](int count, bool with_text) {
    std::string s;
    for (int i = 0; i < count; ++i) s += with_text ? "t\\(x\\)" : "\\(x\\)";
    return s;
  };
  const std::string too_many = "Mathematical text contains too many fragments.";
  EXPECT_TRUE(split_delimited_latex(formulas(4095, false)).has_value());
  ASSERT_FALSE(split_delimited_latex(formulas(4096, false)).has_value());
  EXPECT_EQ(split_delimited_latex(formulas(4096, false)).error(), too_many);
  EXPECT_TRUE(split_delimited_latex(formulas(2047, true)).has_value());
  ASSERT_FALSE(split_delimited_latex(formulas(2048, true)).has_value());
  EXPECT_EQ(split_delimited_latex(formulas(2048, true)).error(), too_many);
}

// ---------------------------------------------------------------------------------------------
// MathML

struct MathmlCase {
  const char* name;
  std::string markup;
  std::string latex_or_error;
  bool ok;
  bool display = false;
};

class MathmlTable : public ::testing::TestWithParam<MathmlCase> {};

TEST_P(MathmlTable, ConvertsOrRefuses) {
  const MathmlCase& c = GetParam();
  auto formula = mathml::parse(c.markup);
  if (c.ok) {
    ASSERT_TRUE(formula.has_value()) << c.name << ": " << formula.error();
    EXPECT_EQ(formula->latex, c.latex_or_error);
    EXPECT_EQ(formula->display, c.display);
  } else {
    ASSERT_FALSE(formula.has_value()) << c.name << ": " << formula->latex;
    EXPECT_EQ(formula.error(), c.latex_or_error);
  }
}

std::string m(const std::string& inner, const std::string& attrs = "") { return "<math" + attrs + ">" + inner + "</math>"; }

std::string nested_rows(int rows) {
  std::string s = "<math>";
  for (int i = 0; i < rows; ++i) s += "<mrow>";
  s += "<mi>x</mi>";
  for (int i = 0; i < rows; ++i) s += "</mrow>";
  return s + "</math>";
}

std::string table_rows(int rows) {
  std::string s = "<math><mtable>";
  for (int i = 0; i < rows; ++i) s += "<mtr><mtd><mn>1</mn></mtd></mtr>";
  return s + "</mtable></math>";
}

std::string matrix_of_ones(int rows) {
  std::string s = "\\begin{matrix}";
  for (int i = 0; i < rows; ++i) s += i == 0 ? "1" : " \\\\ 1";
  return s + "\\end{matrix}";
}

const char* kBadAttribute = "MathML contains an unsupported presentation or active attribute.";

INSTANTIATE_TEST_SUITE_P(
    Conversions, MathmlTable,
    ::testing::Values(
        MathmlCase{"fraction", m("<mfrac><mn>1</mn><mn>2</mn></mfrac>"), "\\frac{1}{2}", true},
        MathmlCase{"superscript_block", m("<msup><mi>x</mi><mn>2</mn></msup>", " display=\"block\""), "{x}^{2}", true, true},
        MathmlCase{"display_inline", m("<mi>x</mi>", " display=\"inline\""), "x", true, false},
        MathmlCase{"display_other", m("<mi>x</mi>", " display=\"wide\""), kBadAttribute, false},
        MathmlCase{"row", m("<mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow>"), "a + b", true},
        MathmlCase{"function_name", m("<mi>sin</mi>"), "\\mathrm{sin}", true},
        MathmlCase{"bold_variant", m("<mi mathvariant=\"bold\">x</mi>"), "\\mathbf{x}", true},
        MathmlCase{"normal_variant_name", m("<mi mathvariant=\"normal\">sin</mi>"), "\\mathrm{sin}", true},
        MathmlCase{"variant_on_mo", m("<mo mathvariant=\"bold\">+</mo>"), kBadAttribute, false},
        MathmlCase{"unknown_variant", m("<mi mathvariant=\"tiny\">x</mi>"), "MathML uses an unsupported math variant.", false},
        MathmlCase{"text_escapes", m("<mtext>50% off</mtext>"), "\\text{50\\% off}", true},
        MathmlCase{"styled_prose", m("<mtext mathvariant=\"bold\">a</mtext>"), "Styled MathML prose is unsupported.", false},
        MathmlCase{"less_equal", m("<mo>\u2264</mo>"), "\\le ", true},
        MathmlCase{"less_equal_in_text", m("<mtext>\u2264</mtext>"), "\\text{\u2264}", true},
        MathmlCase{"backslash_modes", m("<mrow><mi>\\</mi><mtext>\\^</mtext></mrow>"), "\\backslash{} \\text{\\textbackslash{}\\text{\\textasciicircum{}}}", true},
        MathmlCase{"empty_token", m("<mi> </mi>"), "MathML contains an empty token.", false},
        MathmlCase{"empty_root", "<math></math>", "MathML contains an empty layout.", false},
        MathmlCase{"empty_row", m("<mrow/>"), "MathML contains an empty layout.", false},
        MathmlCase{"bare_text", m("x"), "MathML layout contains unstructured text.", false},
        MathmlCase{"white_space_and_comments", m(" <!-- c --> <mi>x</mi>\n"), "x", true},
        MathmlCase{"matrix", m("<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr><mtr><mtd><mn>3</mn></mtd><mtd><mn>4</mn></mtd></mtr></mtable>"), "\\begin{matrix}1 & 2 \\\\ 3 & 4\\end{matrix}", true},
        MathmlCase{"matrix_ragged", m("<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr><mtr><mtd><mn>3</mn></mtd></mtr></mtable>"), "MathML matrix rows must have equal, bounded column counts.", false},
        MathmlCase{"matrix_empty_cell", m("<mtable><mtr><mtd></mtd></mtr></mtable>"), "MathML contains an empty layout.", false},
        MathmlCase{"cell_in_row", m("<mrow><mtd><mi>x</mi></mtd></mrow>"), "MathML matrix cell is outside a row.", false},
        MathmlCase{"row_outside_table", m("<mtr><mtd><mi>x</mi></mtd></mtr>"), "MathML matrix row/cell structure is invalid.", false},
        MathmlCase{"matrix_non_row", m("<mtable><mi>x</mi></mtable>"), "MathML matrix contains a non-row child.", false},
        MathmlCase{"matrix_33_rows", table_rows(33), "MathML matrix has too many or no rows.", false},
        MathmlCase{"matrix_32_rows", table_rows(32), matrix_of_ones(32), true},
        MathmlCase{"fence_default", m("<mfenced><mi>a</mi><mi>b</mi><mi>c</mi></mfenced>"), "\\left( a,b,c \\right)", true},
        MathmlCase{"fence_separators", m("<mfenced separators=\";|\"><mi>a</mi><mi>b</mi><mi>c</mi></mfenced>"), "\\left( a;b|c \\right)", true},
        MathmlCase{"fence_separators_with_space", m("<mfenced separators=\", \"><mi>a</mi><mi>b</mi></mfenced>"), "\\left( a,b \\right)", true},
        MathmlCase{"fence_separators_spaced_out", m("<mfenced separators=\" , ; \"><mi>a</mi><mi>b</mi><mi>c</mi><mi>d</mi></mfenced>"), "\\left( a,b;c;d \\right)", true},
        MathmlCase{"fence_bad_separator", m("<mfenced separators=\".\"><mi>a</mi></mfenced>"), "MathML uses unsupported fence separators.", false},
        MathmlCase{"fence_17_separators", m("<mfenced separators=\",,,,,,,,,,,,,,,,,\"><mi>a</mi></mfenced>"), "MathML uses unsupported fence separators.", false},
        MathmlCase{"fence_no_separators", m("<mfenced separators=\"\"><mi>a</mi><mi>b</mi></mfenced>"), "\\left( ab \\right)", true},
        MathmlCase{"fence_angles", m("<mfenced open=\"\u27e8\" close=\"\u27e9\"><mi>v</mi></mfenced>"), "\\left\\langle v \\right\\rangle", true},
        MathmlCase{"fence_empty_open", m("<mfenced open=\"\" close=\"}\"><mi>v</mi></mfenced>"), "\\left. v \\right\\}", true},
        MathmlCase{"fence_unsupported", m("<mfenced open=\"&lt;\"><mi>v</mi></mfenced>"), "MathML uses an unsupported fence.", false},
        MathmlCase{"semantics", m("<semantics><mi>x</mi><annotation encoding=\"TeX\">x</annotation></semantics>"), "x", true},
        MathmlCase{"semantics_xml_alternate", m("<semantics><mi>x</mi><annotation-xml encoding=\"MathML\"><mi>x</mi></annotation-xml></semantics>"), "MathML semantics contains unsupported alternate markup.", false},
        MathmlCase{"semantics_annotation_attribute", m("<semantics><mi>x</mi><annotation id=\"a\">x</annotation></semantics>"), "MathML semantics contains unsupported alternate markup.", false},
        MathmlCase{"semantics_empty", m("<semantics/>"), "MathML semantics has no presentation.", false},
        MathmlCase{"annotation_as_content", m("<annotation>x</annotation>"), "MathML annotations are not presentation content.", false},
        MathmlCase{"nested_root", m("<mrow><math><mi>x</mi></math></mrow>"), "Nested MathML roots are unsupported.", false},
        MathmlCase{"foreign_namespace", m("<h:b xmlns:h=\"http://www.w3.org/1999/xhtml\">x</h:b>"), "MathML contains a foreign namespace.", false},
        MathmlCase{"default_namespace", m("<mi>x</mi>", " xmlns=\"http://www.w3.org/1998/Math/MathML\""), "x", true},
        MathmlCase{"prefixed_root", "<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mi>x</m:mi></m:math>", "x", true},
        MathmlCase{"namespaced_attribute", m("<mi xml:lang=\"en\">x</mi>"), "Namespaced MathML attributes are unsupported.", false},
        MathmlCase{"depth_32_ok", nested_rows(31), "x", true},
        MathmlCase{"depth_33_fails", nested_rows(32), "MathML exceeds its nesting limit.", false},
        MathmlCase{"token_markup", m("<mi><mn>1</mn></mi>"), "MathML tokens cannot contain markup.", false},
        MathmlCase{"wrong_arity", m("<mfrac><mn>1</mn></mfrac>"), "MathML has an incorrect number of arguments.", false},
        MathmlCase{"under_over", m("<munderover><mo>\u2211</mo><mi>i</mi><mi>n</mi></munderover>"), "\\overset{n}{\\underset{i}{\\sum }}", true},
        MathmlCase{"root_and_displaystyle", m("<mstyle displaystyle=\"true\"><mroot><mi>x</mi><mn>3</mn></mroot></mstyle>"), "{\\displaystyle \\sqrt[{3}]{x}}", true},
        MathmlCase{"unsupported_element", m("<mglyph/>"), "MathML uses an unsupported presentation element.", false},
        MathmlCase{"unknown_attribute", m("<mi href=\"x\">x</mi>"), kBadAttribute, false},
        MathmlCase{"not_math_root", "<mrow><mi>x</mi></mrow>", "MathML must have a math root.", false},
        MathmlCase{"processing_instruction", m("<mi>x</mi>") + "<?php x ?>", "MathML processing instructions are unsupported.", false},
        MathmlCase{"doctype", "<!DOCTYPE math><math><mi>x</mi></math>", "MathML exceeds its 65,536-byte input limit or is empty.", false},
        MathmlCase{"only_spaces", "    ", "MathML exceeds its 65,536-byte input limit or is empty.", false},
        MathmlCase{"too_long", m("<mi>x</mi>") + std::string(65537, ' '), "MathML exceeds its 65,536-byte input limit or is empty.", false},
        MathmlCase{"undefined_entity", m("<mi>&nbsp;</mi>"), "MathML is malformed or exceeds its XML node limit.", false},
        MathmlCase{"external_entity_needs_doctype", "<!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><math><mi>&x;</mi></math>", "MathML exceeds its 65,536-byte input limit or is empty.", false},
        MathmlCase{"predefined_entity", m("<mo>&lt;</mo>"), "<", true},
        MathmlCase{"malformed", "<math><mi>x</math>", "MathML is malformed or exceeds its XML node limit.", false},
        MathmlCase{"unbound_prefix", "<m:math><m:mi>x</m:mi></m:math>", "MathML is malformed or exceeds its XML node limit.", false}));

TEST(Mathml, ReaderPrintsNothing) {
  // Leading zero bytes would make the reader guess UTF-32, and invalid UTF-8 makes it complain;
  // neither may reach standard error with bytes of the input.
  ::testing::internal::CaptureStderr();
  auto zeros = mathml::parse(std::string("\0\0\0<math><mi>x</mi></math>", 27));
  auto invalid = mathml::parse("<math><mi>\xff\xfe</mi></math>");
  auto declared = mathml::parse("<?xml version=\"1.0\" encoding=\"UTF-16\"?><math><mi>x</mi></math>");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(zeros.has_value());
  EXPECT_EQ(zeros.error(), "MathML is malformed or exceeds its XML node limit.");
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error(), "MathML is malformed or exceeds its XML node limit.");
  // The declaration does not change how the UTF-8 text is read.
  ASSERT_TRUE(declared.has_value()) << declared.error();
  EXPECT_EQ(declared->latex, "x");
}

TEST(Mathml, NodeLimit) {
  auto row = [](int tokens) {
    std::string s = "<math><mrow>";
    for (int i = 0; i < tokens; ++i) s += "<mi>x</mi>";
    return s + "</mrow></math>";
  };
  // math + mrow + (mi + its text) per token.
  EXPECT_TRUE(mathml::parse(row(1023)).has_value());
  ASSERT_FALSE(mathml::parse(row(1024)).has_value());
  EXPECT_EQ(mathml::parse(row(1024)).error(), "MathML is malformed or exceeds its XML node limit.");
}

TEST(Mathml, LatexByteLimitIsEnforcedWhileBuilding) {
  std::string s = "<math><mrow>";
  for (int i = 0; i < 600; ++i) s += "<mi>\u2211\u2211\u2211\u2211\u2211</mi>";
  s += "</mrow></math>";
  auto formula = mathml::parse(s);
  ASSERT_FALSE(formula.has_value());
  EXPECT_EQ(formula.error(), "Converted MathML exceeds its LaTeX byte limit.");
}

TEST(MathmlPrefix, RootNamesAndLengths) {
  EXPECT_EQ(mathml::root_name("<math>"), "math");
  EXPECT_EQ(mathml::root_name("<m:math xmlns:m='x'>"), "m:math");
  EXPECT_FALSE(mathml::root_name("<mathx>").has_value());
  EXPECT_FALSE(mathml::root_name("<math").has_value());
  EXPECT_FALSE(mathml::root_name("<:math>").has_value());
  EXPECT_FALSE(mathml::root_name("x<math>").has_value());

  struct Case {
    std::string text;
    std::size_t length;  // 0: failure
    std::string error;
  };
  const Case cases[] = {
      {"<math><mi>x</mi></math> and more", 23, ""},
      {"<math/> trailing text", 7, ""},
      {"<m:math><m:mi>x</m:mi></m:math>tail", 31, ""},
      {"<math><math/><mi>x</mi></math>!", 30, ""},
      {"<math><mi title=\"a>b\">x</mi></math>", 35, ""},
      {"<math><!-- </math> --><mi>x</mi></math>", 39, ""},
      {"<math><![CDATA[</math>]]></math>", 32, ""},
      {"<mathx></mathx>", 0, "Expected a MathML root."},
      {"<math><!-- open", 0, "Unclosed MathML comment or character data."},
      {"<math><![CDATA[ open", 0, "Unclosed MathML comment or character data."},
      {"<math><mi", 0, "Unclosed or oversized MathML tag."},
      {"<math><", 0, "Unclosed or oversized MathML tag."},
      {"<math><!x></math>", 0, "MathML declarations and processing instructions are unsupported."},
      {"<math><?pi?></math>", 0, "MathML declarations and processing instructions are unsupported."},
      {"<math><mi>x</mi>", 0, "MathML is unclosed or exceeds its 65,536-byte input limit."},
      {"<math>" + std::string(70000, 'x') + "</math>", 0, "MathML is unclosed or exceeds its 65,536-byte input limit."},
  };
  for (const auto& c : cases) {
    auto length = mathml::prefix_len(c.text);
    if (c.length != 0) {
      ASSERT_TRUE(length.has_value()) << c.text << ": " << length.error();
      EXPECT_EQ(*length, c.length) << c.text;
    } else {
      ASSERT_FALSE(length.has_value()) << c.text.substr(0, 40);
      EXPECT_EQ(length.error(), c.error) << c.text.substr(0, 40);
    }
  }
}

}  // namespace
}  // namespace varnel::study::cards::math
