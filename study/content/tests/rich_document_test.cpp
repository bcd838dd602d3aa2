#include <gtest/gtest.h>

#include <string>

#include "study/content/document_structure.hpp"
#include "study/content/rich_content.hpp"
#include "study/content/tests/content_test_support.hpp"

namespace varnel::study::cards {
namespace {

using testing::expect_error;
using testing::parse;

const std::string kAsset = testing::id(1);
const std::string kAsset2 = testing::id(2);

struct DocumentCase {
  const char* name;
  std::string json;
  const char* code;  // empty: valid
  const char* message;
};

std::string wrap(const std::string& blocks) { return R"({"type":"doc","content":[)" + blocks + "]}"; }
std::string para(const std::string& inline_nodes) { return R"({"type":"paragraph","content":[)" + inline_nodes + "]}"; }
std::string marked(const std::string& marks) {
  return wrap(para(R"({"type":"text","text":"x","marks":[)" + marks + "]}"));
}
std::string image(const std::string& attrs) { return wrap(R"({"type":"image","attrs":)" + attrs + "}"); }

class DocumentTable : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentTable, ValidatesWithExactCodeAndMessage) {
  const DocumentCase& c = GetParam();
  const json::Value document = parse(c.json);
  auto result = rich_content::validate_document(document);
  if (std::string(c.code).empty()) {
    EXPECT_TRUE(result.has_value()) << c.name << ": " << (result ? "" : result.error().message);
  } else {
    expect_error(result, c.code, c.message);
  }
}

const char* kDoc = "invalid_card_document";
const char* kStyle = "invalid_card_style";
const char* kUnsupported = "unsupported_card_content";
const char* kLink = "invalid_link";
const char* kImage = "invalid_image_reference";

// The eighteen node types, each in a valid position.
INSTANTIATE_TEST_SUITE_P(
    NodeTypes, DocumentTable,
    ::testing::Values(
        DocumentCase{"doc_paragraph_text", wrap(para(R"({"type":"text","text":"hi"})")), "", ""},
        DocumentCase{"heading", wrap(R"({"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"h"}]})"), "", ""},
        DocumentCase{"heading_without_attrs", wrap(R"({"type":"heading"})"), "", ""},
        DocumentCase{"blockquote", wrap(R"({"type":"blockquote","content":[)" + para(R"({"type":"text","text":"q"})") + "]}"), "", ""},
        DocumentCase{"code_block", wrap(R"({"type":"codeBlock","attrs":{"language":"cpp"},"content":[{"type":"text","text":"x"}]})"), "", ""},
        DocumentCase{"bullet_list", wrap(R"({"type":"bulletList","content":[{"type":"listItem","content":[)" + para("") + "]}]}"), "", ""},
        DocumentCase{"ordered_list", wrap(R"({"type":"orderedList","attrs":{"start":3,"type":"a"},"content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}]}]})"), "", ""},
        DocumentCase{"task_list", wrap(R"({"type":"taskList","attrs":{"mode":"ordinary"},"content":[{"type":"taskItem","attrs":{"checked":true,"itemId":null},"content":[{"type":"paragraph"}]}]})"), "", ""},
        DocumentCase{"table", wrap(R"({"type":"table","content":[{"type":"tableRow","content":[{"type":"tableHeader","attrs":{"colspan":1,"rowspan":2,"colwidth":[100]},"content":[{"type":"paragraph"}]},{"type":"tableCell","content":[{"type":"paragraph"}]}]}]})"), "", ""},
        DocumentCase{"image", image(R"({"assetId":")" + kAsset + R"(","src":"study-asset://)" + kAsset + R"(","alt":"a","title":null,"width":640.5,"height":null})"), "", ""},
        DocumentCase{"horizontal_rule_and_hard_break", wrap(R"({"type":"horizontalRule"},)" + para(R"({"type":"text","text":"a"},{"type":"hardBreak"})")), "", ""},
        DocumentCase{"schema_version_2", R"({"type":"doc","attrs":{"schemaVersion":2},"content":[{"type":"paragraph"}]})", "", ""}));

INSTANTIATE_TEST_SUITE_P(
    Structure, DocumentTable,
    ::testing::Values(
        DocumentCase{"not_an_object", "[]", kDoc, "The card editor content is invalid."},
        DocumentCase{"root_not_doc", R"({"type":"paragraph"})", kDoc, "The card editor content is missing its document root."},
        DocumentCase{"empty_doc", R"({"type":"doc","content":[]})", kDoc, "The doc node contains invalid nested content."},
        DocumentCase{"doc_without_content", R"({"type":"doc"})", kDoc, "The doc node contains invalid nested content."},
        DocumentCase{"empty_blockquote", wrap(R"({"type":"blockquote"})"), kDoc, "The blockquote node contains invalid nested content."},
        DocumentCase{"empty_table_row", wrap(R"({"type":"table","content":[{"type":"tableRow","content":[]}]})"), kDoc, "The tableRow node contains invalid nested content."},
        DocumentCase{"list_item_heading_first", wrap(R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"heading"}]}]})"), kDoc, "The listItem node contains invalid nested content."},
        DocumentCase{"null_attrs", wrap(R"({"type":"paragraph","attrs":null})"), kDoc, "Card node attributes must be a JSON object."},
        DocumentCase{"unknown_node", wrap(para(R"({"type":"emoji"})") + R"(,{"type":"paragraph","bogus":1})"), kUnsupported, "The card contains an unsupported content node: emoji."},
        DocumentCase{"unknown_property", wrap(R"({"type":"paragraph","bogus":1})"), kDoc, "The paragraph node contains an unsupported property: bogus."},
        DocumentCase{"unknown_attribute", wrap(R"({"type":"paragraph","attrs":{"level":1}})"), kDoc, "The paragraph node contains an unsupported attribute: level."},
        DocumentCase{"node_not_object", wrap("1"), kDoc, "Every card document node must be a JSON object."},
        DocumentCase{"node_without_type", wrap("{}"), kDoc, "A card document node is missing its type."},
        DocumentCase{"text_with_content", wrap(para(R"({"type":"text","text":"a","content":[]})")), kDoc, "Text nodes cannot contain nested content."},
        DocumentCase{"text_without_text", wrap(para(R"({"type":"text"})")), kDoc, "A text node is missing its text value."},
        DocumentCase{"paragraph_with_text", wrap(R"({"type":"paragraph","text":"a"})"), kDoc, "Only text nodes may contain a text value."},
        DocumentCase{"paragraph_with_marks", wrap(R"({"type":"paragraph","marks":[]})"), kDoc, "Only text may contain formatting marks."},
        DocumentCase{"content_not_list", wrap(R"({"type":"paragraph","content":{}})"), kDoc, "Card node content must be represented as a list."},
        DocumentCase{"leaf_with_empty_content", wrap(R"({"type":"horizontalRule","content":[]})"), kDoc, "The horizontalRule node contains invalid nested content."},
        DocumentCase{"schema_version_4", R"({"type":"doc","attrs":{"schemaVersion":4},"content":[{"type":"paragraph"}]})", kUnsupported, "This rich-document version is not supported. Update Varnel before editing it."},
        DocumentCase{"schema_version_fraction", R"({"type":"doc","attrs":{"schemaVersion":2.0},"content":[{"type":"paragraph"}]})", kDoc, "The rich-document version must be an integer."},
        DocumentCase{"schema_version_null", R"({"type":"doc","attrs":{"schemaVersion":null},"content":[{"type":"paragraph"}]})", kDoc, "The rich-document version must be an integer."},
        DocumentCase{"schema_version_zero", R"({"type":"doc","attrs":{"schemaVersion":0},"content":[{"type":"paragraph"}]})", kUnsupported, "This rich-document version is not supported. Update Varnel before editing it."}));

INSTANTIATE_TEST_SUITE_P(
    Attributes, DocumentTable,
    ::testing::Values(
        DocumentCase{"heading_empty_attrs", wrap(R"({"type":"heading","attrs":{}})"), kStyle, "Every card heading must specify a valid heading level."},
        DocumentCase{"heading_level_5", wrap(R"({"type":"heading","attrs":{"level":5}})"), kStyle, "Card headings must use levels one through four."},
        DocumentCase{"indent_negative", wrap(R"({"type":"paragraph","attrs":{"indent":-1}})"), kStyle, "Card indentation must be between zero and six levels."},
        DocumentCase{"indent_fraction", wrap(R"({"type":"paragraph","attrs":{"indent":1.5}})"), kStyle, "The card indentation level is invalid."},
        DocumentCase{"indent_null", wrap(R"({"type":"paragraph","attrs":{"indent":null,"textAlign":null}})"), "", ""},
        DocumentCase{"align_not_text", wrap(R"({"type":"paragraph","attrs":{"textAlign":1}})"), kStyle, "The selected text alignment is invalid."},
        DocumentCase{"align_unknown", wrap(R"({"type":"paragraph","attrs":{"textAlign":"middle"}})"), kStyle, "The card text alignment is invalid."},
        DocumentCase{"colspan_zero", wrap(R"({"type":"table","content":[{"type":"tableRow","content":[{"type":"tableCell","attrs":{"colspan":0},"content":[{"type":"paragraph"}]}]}]})"), kDoc, "The table column span must be between one and 64."},
        DocumentCase{"rowspan_65", wrap(R"({"type":"table","content":[{"type":"tableRow","content":[{"type":"tableCell","attrs":{"rowspan":65},"content":[{"type":"paragraph"}]}]}]})"), kDoc, "The table row span must be between one and 64."},
        DocumentCase{"colspan_text_passes", wrap(R"({"type":"table","content":[{"type":"tableRow","content":[{"type":"tableCell","attrs":{"colspan":"2"},"content":[{"type":"paragraph"}]}]}]})"), "", ""},
        DocumentCase{"colwidth_fraction", wrap(R"({"type":"table","content":[{"type":"tableRow","content":[{"type":"tableCell","attrs":{"colwidth":[1.5]},"content":[{"type":"paragraph"}]}]}]})"), kDoc, "A table column width is outside the supported range."},
        DocumentCase{"colwidth_not_list", wrap(R"({"type":"table","content":[{"type":"tableRow","content":[{"type":"tableCell","attrs":{"colwidth":5},"content":[{"type":"paragraph"}]}]}]})"), kDoc, "Table column widths must be a list or null."},
        DocumentCase{"start_null", wrap(R"({"type":"orderedList","attrs":{"start":null},"content":[{"type":"listItem","content":[{"type":"paragraph"}]}]})"), kDoc, "The ordered-list start is invalid."},
        DocumentCase{"start_too_big", wrap(R"({"type":"orderedList","attrs":{"start":1000001},"content":[{"type":"listItem","content":[{"type":"paragraph"}]}]})"), kDoc, "The ordered-list start is outside the supported range."},
        DocumentCase{"task_mode_number_is_ordinary", wrap(R"({"type":"taskList","attrs":{"mode":3},"content":[{"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph"}]}]})"), "", ""},
        DocumentCase{"task_mode_case", wrap(R"({"type":"taskList","attrs":{"mode":"Answer_Key"},"content":[{"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph"}]}]})"), kDoc, "The checklist mode is invalid."},
        DocumentCase{"task_item_without_checked", wrap(R"({"type":"taskList","content":[{"type":"taskItem","attrs":{},"content":[{"type":"paragraph"}]}]})"), kDoc, "Every checklist item must have a checked state."},
        DocumentCase{"task_item_bad_id", wrap(R"({"type":"taskList","content":[{"type":"taskItem","attrs":{"checked":false,"itemId":"xyz"},"content":[{"type":"paragraph"}]}]})"), "invalid_identifier", "The checklist item identifier is invalid."},
        DocumentCase{"code_language_control", wrap(R"({"type":"codeBlock","attrs":{"language":"a\tb"}})"), kDoc, "The code language is invalid."},
        DocumentCase{"image_without_attrs", wrap(R"({"type":"image"})"), kImage, "Every card image must refer to a locally imported image."},
        DocumentCase{"image_other_src", image(R"({"assetId":")" + kAsset + R"(","src":"study-asset://)" + kAsset2 + R"("})"), kImage, "The card image source does not match its local asset identifier."},
        DocumentCase{"image_bad_id", image(R"({"assetId":"nothex","src":"study-asset://nothex"})"), "invalid_identifier", "The asset identifier is invalid."},
        DocumentCase{"image_width_zero", image(R"({"assetId":")" + kAsset + R"(","src":"study-asset://)" + kAsset + R"(","width":0})"), kStyle, "The image width must be between 1 and 10,000 pixels."},
        DocumentCase{"image_height_text", image(R"({"assetId":")" + kAsset + R"(","src":"study-asset://)" + kAsset + R"(","height":"1"})"), kStyle, "The image height must be a number or null."},
        DocumentCase{"image_alt_too_long", image(R"({"assetId":")" + kAsset + R"(","src":"study-asset://)" + kAsset + R"(","alt":")" + std::string(501, 'a') + R"("})"), kDoc, "The image alternative text is invalid."}));

// The ten marks and their value rules.
INSTANTIATE_TEST_SUITE_P(
    Marks, DocumentTable,
    ::testing::Values(
        DocumentCase{"simple_marks", marked(R"({"type":"bold","attrs":null},{"type":"italic","attrs":{}},{"type":"underline"},{"type":"strike"},{"type":"code"},{"type":"subscript"})"), "", ""},
        DocumentCase{"superscript", marked(R"({"type":"superscript"})"), "", ""},
        DocumentCase{"highlight", marked(R"({"type":"highlight","attrs":{"color":"#aB12fF"}})"), "", ""},
        DocumentCase{"text_style", marked(R"({"type":"textStyle","attrs":{"fontFamily":"Inter","fontSize":"+12px","color":"#000000","backgroundColor":null,"lineHeight":"0.8"}})"), "", ""},
        DocumentCase{"link", marked(R"({"type":"link","attrs":{"href":"HTTPS://example.org/a","target":"_blank","rel":null,"class":"c"}})"), "", ""},
        DocumentCase{"bold_with_attribute", marked(R"({"type":"bold","attrs":{"x":1}})"), kDoc, "The bold formatting mark contains an unsupported attribute: x."},
        DocumentCase{"third_property", marked(R"({"type":"color","x":1})"), kDoc, "The text formatting mark contains an unsupported property: x."},
        DocumentCase{"unknown_mark", marked(R"({"type":"color"})"), kUnsupported, "The card contains unsupported text formatting: color."},
        DocumentCase{"mark_not_object", marked("1"), kDoc, "Every text formatting mark must be a JSON object."},
        DocumentCase{"mark_without_type", marked("{}"), kDoc, "A text formatting mark is missing its type."},
        DocumentCase{"attrs_list", marked(R"({"type":"bold","attrs":[]})"), kDoc, "Text formatting attributes must be a JSON object."},
        DocumentCase{"marks_not_list", wrap(para(R"({"type":"text","text":"x","marks":{}})")), kDoc, "Card text formatting must be represented as a list."},
        DocumentCase{"duplicate_mark", marked(R"({"type":"bold"},{"type":"bold"})"), kDoc, "A text node contains the same formatting mark more than once."},
        DocumentCase{"sub_and_super", marked(R"({"type":"subscript"},{"type":"superscript"})"), kStyle, "Text cannot be both subscript and superscript."},
        DocumentCase{"link_null_attrs", marked(R"({"type":"link","attrs":null})"), kLink, "The card link has no address."},
        DocumentCase{"link_target_self", marked(R"({"type":"link","attrs":{"href":"https://a.b","target":"_self"}})"), kLink, "Card links may only open in a new external window."},
        DocumentCase{"link_target_null", marked(R"({"type":"link","attrs":{"href":"https://a.b","target":null}})"), "", ""},
        DocumentCase{"link_rel_long", marked(R"({"type":"link","attrs":{"href":"https://a.b","rel":")" + std::string(201, 'r') + R"("}})"), kDoc, "The link relationship is invalid."},
        DocumentCase{"link_rel_number", marked(R"({"type":"link","attrs":{"href":"https://a.b","rel":1}})"), kDoc, "The link relationship must be text."},
        DocumentCase{"three_digit_colour", marked(R"({"type":"highlight","attrs":{"color":"#abc"}})"), kStyle, "The selected highlight color is invalid."},
        DocumentCase{"colour_name", marked(R"({"type":"textStyle","attrs":{"color":"red"}})"), kStyle, "The selected text color is invalid."},
        DocumentCase{"background_colour_number", marked(R"({"type":"textStyle","attrs":{"backgroundColor":1}})"), kStyle, "The selected background color is invalid."},
        DocumentCase{"font_size_number", marked(R"({"type":"textStyle","attrs":{"fontSize":12}})"), kStyle, "The selected font size is invalid."},
        DocumentCase{"font_size_fraction", marked(R"({"type":"textStyle","attrs":{"fontSize":"12.5px"}})"), kStyle, "The selected card font size is invalid."},
        DocumentCase{"font_size_space", marked(R"({"type":"textStyle","attrs":{"fontSize":"12 px"}})"), kStyle, "The selected card font size is invalid."},
        DocumentCase{"font_size_plus_only", marked(R"({"type":"textStyle","attrs":{"fontSize":"+px"}})"), kStyle, "The selected card font size is invalid."},
        DocumentCase{"font_size_capitals", marked(R"({"type":"textStyle","attrs":{"fontSize":"12PX"}})"), kStyle, "Card font sizes must be expressed in pixels."},
        DocumentCase{"font_size_7", marked(R"({"type":"textStyle","attrs":{"fontSize":"7px"}})"), kStyle, "Card font sizes must be between 8 and 96 pixels."},
        DocumentCase{"font_size_97", marked(R"({"type":"textStyle","attrs":{"fontSize":"97px"}})"), kStyle, "Card font sizes must be between 8 and 96 pixels."},
        DocumentCase{"font_size_beyond_16_bits", marked(R"({"type":"textStyle","attrs":{"fontSize":"65536px"}})"), kStyle, "The selected card font size is invalid."},
        DocumentCase{"line_height_3", marked(R"({"type":"textStyle","attrs":{"lineHeight":"3"}})"), "", ""},
        DocumentCase{"line_height_3_01", marked(R"({"type":"textStyle","attrs":{"lineHeight":"3.01"}})"), kStyle, "Card line height must be between 0.8 and 3.0."},
        DocumentCase{"line_height_comma", marked(R"({"type":"textStyle","attrs":{"lineHeight":"1,5"}})"), kStyle, "The selected line height is invalid."},
        DocumentCase{"line_height_number", marked(R"({"type":"textStyle","attrs":{"lineHeight":1.5}})"), kStyle, "The selected line height is invalid."},
        DocumentCase{"font_family_200", marked(R"({"type":"textStyle","attrs":{"fontFamily":")" + std::string(200, 'f') + R"("}})"), "", ""},
        DocumentCase{"font_family_201", marked(R"({"type":"textStyle","attrs":{"fontFamily":")" + std::string(201, 'f') + R"("}})"), kStyle, "The selected font family is invalid."},
        DocumentCase{"font_family_brace", marked(R"({"type":"textStyle","attrs":{"fontFamily":"a{b"}})"), kStyle, "The selected font family is invalid."}));

TEST(LinkAddress, AcceptsCompleteHttpMailtoAndTelAddresses) {
  struct Case {
    std::string address;
    bool valid;
  };
  const Case cases[] = {
      {"https://example.org", true},     {"HTTPS://EXAMPLE.ORG/path", true}, {"http://a", true},
      {"mailto:a@b.c", true},            {"tel:1", true},                    {"mailto:", false},
      {"tel:", false},                   {"https://", false},                {"https:///path", false},
      {"http://?q", false},              {"https://a b", false},             {"https://a\t", false},
      {" https://a", false},             {"ftp://a", false},                 {"", false},
      {"https://a\u00a0b", false},       {"https://a/" + std::string(1991, 'x'), false},
      {"https://a/" + std::string(1990, 'x'), true},
  };
  for (const auto& c : cases) {
    auto result = content::validate_link(c.address);
    EXPECT_EQ(result.has_value(), c.valid) << c.address.substr(0, 40);
    if (!c.valid && !result) {
      EXPECT_EQ(result.error().code, "invalid_link");
      EXPECT_EQ(result.error().message, "Enter a complete http, https, mailto, or tel address.");
    }
  }
}

TEST(DocumentDepth, NodeDepth128PassesAnd129Fails) {
  // Nested blockquotes: the innermost paragraph sits at node depth `depth`.
  auto nested = [](int depth) {
    std::string s = R"({"type":"doc","content":[)";
    for (int i = 1; i < depth; ++i) s += R"({"type":"blockquote","content":[)";
    s += R"({"type":"paragraph"})";
    for (int i = 1; i < depth; ++i) s += "]}";
    return s + "]}";
  };
  EXPECT_TRUE(rich_content::validate_document(parse(nested(128))).has_value());
  expect_error(rich_content::validate_document(parse(nested(129))), "invalid_card_document",
               "The card document is nested too deeply.");
}

TEST(TextNode, TwoHundredThousandCharactersPassAndOneMoreFails) {
  // Non-ASCII characters count once each.
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "\u00e9";
  json::Value document = testing::doc(text);
  EXPECT_TRUE(rich_content::validate_document(document).has_value());
  document["content"][0]["content"][0]["text"] = text + "e";
  expect_error(rich_content::validate_document(document), "card_text_too_large", "A card text node is too large.");
}

// ---------------------------------------------------------------------------------------------
// Budgets

json::Value flat_array(std::size_t elements) {
  json::Value v = json::Value::array();
  for (std::size_t i = 0; i < elements; ++i) v.push_back(0);
  return v;
}

json::Value nested_arrays(std::size_t levels) {
  json::Value v = 0;
  for (std::size_t i = 0; i < levels; ++i) v = json::Value::array({std::move(v)});
  return v;
}

TEST(DocumentBudget, ValueCountBoundary) {
  // The root array counts as one value.
  EXPECT_TRUE(rich_content::bounded_json(flat_array(99999)).has_value());
  expect_error(rich_content::bounded_json(flat_array(100000)), "invalid_card_document",
               "The rich document contains too many values.");
  expect_error(rich_content::collect_asset_ids(flat_array(100000)), "invalid_card_document",
               "The rich document contains too many values.");
}

TEST(DocumentBudget, NestingBoundaryCountsEvenScalars) {
  EXPECT_TRUE(rich_content::bounded_json(nested_arrays(392)).has_value());
  expect_error(rich_content::bounded_json(nested_arrays(393)), "invalid_card_document",
               "The rich document exceeds its depth or node budget.");
  json::Value null_leaf = nullptr;
  for (int i = 0; i < 393; ++i) null_leaf = json::Value::array({std::move(null_leaf)});
  expect_error(rich_content::bounded_json(null_leaf), "invalid_card_document",
               "The rich document exceeds its depth or node budget.");
}

TEST(DocumentBudget, TextAndDocumentBytes) {
  const std::string million(1000000, 'a');
  // A string of exactly the budget passes the string rule; the document around it is then too large.
  expect_error(rich_content::bounded_json(json::Value(million)), "card_content_too_large",
               "Each side must be smaller than 1 MB before managed assets.");
  expect_error(rich_content::bounded_json(json::Value(million + "a")), "invalid_card_document",
               "A rich-document string exceeds its byte budget.");
  // 999,998 characters plus two quotation marks is exactly 1,000,000 bytes.
  auto text = rich_content::bounded_json(json::Value(std::string(999998, 'a')));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->size(), 1000000u);
  // Long object keys are not bounded by the budgets.
  json::Value keyed = json::Value::object();
  keyed[std::string(2000, 'k')] = 1;
  EXPECT_TRUE(rich_content::bounded_json(keyed).has_value());
}

// ---------------------------------------------------------------------------------------------
// Asset references

TEST(AssetIds, SortedDistinctFromEveryAssetNodeAnywhere) {
  const std::string upper = "ABCDEF0123456789ABCDEF0123456789";
  const json::Value document = parse(
      R"({"type":"doc","content":[{"type":"image","attrs":{"assetId":")" + kAsset2 +
      R"("}},{"type":"paragraph","attrs":{"x":{"type":"image","attrs":{"assetId":")" + kAsset +
      R"("}}}},{"type":"image","attrs":{"assetId":")" + kAsset2 + R"("}},{"type":"video","attrs":{"assetId":")" +
      upper + R"("}}]})");
  auto ids = rich_content::collect_asset_ids(document);
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, (std::vector<std::string>{upper, kAsset, kAsset2}));

  expect_error(rich_content::collect_asset_ids(parse(R"({"type":"audio"})")), "invalid_card_document",
               "A managed asset has no identity.");
  expect_error(rich_content::collect_asset_ids(parse(R"({"type":"image","attrs":{"assetId":"x"}})")),
               "invalid_identifier", "The asset identifier is invalid.");
}

// ---------------------------------------------------------------------------------------------
// Version 3 atoms and the validation projection

struct AtomCase {
  const char* name;
  std::string json;
  const char* code;
  const char* message;
};

class AtomTable : public ::testing::TestWithParam<AtomCase> {};

std::string v3(const std::string& blocks) {
  return R"({"type":"doc","attrs":{"schemaVersion":3},"content":[)" + blocks + "]}";
}
std::string media(const char* type, const std::string& extra) {
  return std::string(R"({"type":")") + type + R"(","attrs":{"assetId":")" + kAsset + R"(","src":"study-asset://)" +
         kAsset + "\"" + extra + "}}";
}

TEST_P(AtomTable, ProjectsOrRefuses) {
  const AtomCase& c = GetParam();
  auto result = rich_content::validate_document(parse(c.json));
  if (std::string(c.code).empty()) {
    EXPECT_TRUE(result.has_value()) << c.name << ": " << (result ? "" : result.error().message);
  } else {
    expect_error(result, c.code, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Atoms, AtomTable,
    ::testing::Values(
        AtomCase{"inline_math", v3(para(R"({"type":"text","text":"a"},{"type":"inlineMath","attrs":{"latex":"x^2"}})")), "", ""},
        AtomCase{"block_math_in_doc", v3(R"({"type":"blockMath","attrs":{"latex":"\\frac{1}{2}"}})"), "", ""},
        AtomCase{"audio_and_video", v3(media("audio", R"(,"title":"t")") + "," + media("video", R"(,"width":640.5,"height":null)")), "", ""},
        AtomCase{"atom_in_version_1", R"({"type":"doc","content":[{"type":"blockMath","attrs":{"latex":"x"}}]})", "invalid_card_document", "Math and media atoms require rich schema 3 and only type/attrs properties."},
        AtomCase{"atom_with_content", v3(R"({"type":"blockMath","attrs":{"latex":"x"},"content":[]})"), "invalid_card_document", "Math and media atoms require rich schema 3 and only type/attrs properties."},
        AtomCase{"block_math_first_in_list_item", v3(R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"blockMath","attrs":{"latex":"x"}}]}]})"), "invalid_card_document", "Math or media is not valid at this document position."},
        AtomCase{"block_math_second_in_list_item", v3(R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"},{"type":"blockMath","attrs":{"latex":"x"}}]}]})"), "", ""},
        AtomCase{"block_math_in_paragraph", v3(para(R"({"type":"blockMath","attrs":{"latex":"x"}})")), "invalid_card_document", "Math or media is not valid at this document position."},
        AtomCase{"inline_math_under_doc", v3(R"({"type":"inlineMath","attrs":{"latex":"x"}})"), "invalid_card_document", "Math or media is not valid at this document position."},
        AtomCase{"atom_under_table_row", v3(R"({"type":"table","content":[{"type":"tableRow","content":[{"type":"audio","attrs":{}}]}]})"), "invalid_card_document", "Math or media is not valid at this document position."},
        AtomCase{"atom_without_attrs", v3(R"({"type":"blockMath"})"), "invalid_card_document", "A math/media atom must have attributes."},
        AtomCase{"math_extra_attribute", v3(R"({"type":"blockMath","attrs":{"latex":"x","y":1}})"), "invalid_card_document", "The math/media node contains unsupported attributes."},
        AtomCase{"math_latex_number", v3(R"({"type":"blockMath","attrs":{"latex":1}})"), "invalid_card_document", "A math node must contain LaTeX source."},
        AtomCase{"math_blank", v3(R"({"type":"blockMath","attrs":{"latex":"  "}})"), "invalid_math", "A formula must contain between 1 and 16,384 UTF-8 bytes."},
        AtomCase{"video_remote", v3(R"({"type":"video","attrs":{"assetId":")" + kAsset + R"(","src":"https://x"}})"), "invalid_card_document", "Media cannot reference remote URLs or local paths."},
        AtomCase{"video_other_asset", v3(R"({"type":"video","attrs":{"assetId":")" + kAsset + R"(","src":"study-asset://)" + kAsset2 + R"("}})"), "invalid_card_document", "Media cannot reference remote URLs or local paths."},
        AtomCase{"audio_width", v3(media("audio", R"(,"width":5)")), "invalid_card_document", "The math/media node contains unsupported attributes."},
        AtomCase{"video_width_zero", v3(media("video", R"(,"width":0)")), "invalid_card_document", "Video dimensions must be between 1 and 10,000 pixels."},
        AtomCase{"video_height_10001", v3(media("video", R"(,"height":10001)")), "invalid_card_document", "Video dimensions must be between 1 and 10,000 pixels."},
        AtomCase{"media_title_long", v3(media("audio", R"(,"title":")" + std::string(501, 't') + "\"")), "invalid_card_document", "Media title must be bounded plain text."},
        AtomCase{"media_title_line_feed", v3(media("audio", R"(,"title":"a\nb")")), "invalid_card_document", "Media title must be bounded plain text."},
        AtomCase{"media_without_asset", v3(R"({"type":"audio","attrs":{"src":"x"}})"), "invalid_card_document", "A media node must identify a managed local asset."}));

TEST(ValidationProjection, ReplacesAtomsInTheCopyOnly) {
  const json::Value document =
      parse(v3(para(R"({"type":"inlineMath","attrs":{"latex":" x "}})") + "," + media("audio", "")));
  auto copy = rich_content::validation_projection(document);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(*json::to_compact(*copy),
            R"JSON({"type":"doc","attrs":{"schemaVersion":2},"content":[{"type":"paragraph","content":[{"type":"text","text":"\\( x \\)"}]},{"type":"paragraph","content":[{"type":"text","text":"[Audio]"}]}]})JSON");
  EXPECT_EQ(document["attrs"]["schemaVersion"], 3);
  EXPECT_EQ(document["content"][1]["type"], "audio");
}

}  // namespace
}  // namespace varnel::study::cards
