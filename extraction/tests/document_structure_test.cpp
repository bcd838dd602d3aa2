// The document structure records (nodes, content kinds, annotations, grids) and the Djot records:
// written forms and reader rules in JSON and both MessagePack forms, with the readers' error texts.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/codec_rows.hpp"
#include "support/sample_document.hpp"
#include "zembra/codec/codec.hpp"
#include "zembra/types/djot.hpp"
#include "zembra/types/document_structure.hpp"

namespace zembra::types {
namespace {

using codec::RecordForm;
using testing::expect_json_rows;
using testing::expect_msgpack_rows;
using testing::hex_of;
using testing::json_of;
using Rows = testing::TextRows;

std::string s(std::string_view text) { return testing::fixstr_hex(text); }

constexpr const char* kNodeTypes =
    "`title`, `heading`, `paragraph`, `list`, `list_item`, `table`, `image`, `code`, `quote`, `formula`, `footnote`, "
    "`comment`, `group`, `page_break`, `slide`, `definition_list`, `definition_item`, `citation`, `admonition`, "
    "`raw_block`, `metadata_block`";
constexpr const char* kAnnotationTypes =
    "`bold`, `italic`, `underline`, `strikethrough`, `code`, `subscript`, `superscript`, `link`, `highlight`, "
    "`color`, `font_size`, `custom`";

TEST(DocumentStructureRecords, EveryKindRoundTripsInAllForms) {
  const DocumentStructure structure = testing::sample_structure();
  ASSERT_EQ(structure.nodes.size(), 21u);
  for (const DocumentNode& node : structure.nodes) EXPECT_TRUE(testing::round_trips(node)) << node.content.type_name();
  EXPECT_TRUE(testing::round_trips(structure));
  EXPECT_TRUE(testing::round_trips(testing::sample_djot()));
}

TEST(DocumentStructureRecords, WrittenForms) {
  DocumentNode node;
  node.id = "node-1";
  node.content.kind = NodeContent::Paragraph{"p"};
  EXPECT_EQ(json_of(node), R"({"id":"node-1","content":{"node_type":"paragraph","text":"p"},"content_layer":"body"})");
  // Ten positions: nil and empty arrays in the optional places.
  EXPECT_EQ(hex_of(node, RecordForm::Array),
            "9a " + s("node-1") + " 92 " + s("paragraph") + " " + s("p") + " c0 90 " + s("body") + " c0 c0 c0 90 c0");
  node.attributes.emplace();
  EXPECT_EQ(json_of(node).substr(json_of(node).size() - 16), R"("attributes":{}})");

  DocumentStructure structure;
  structure.nodes.push_back(node);
  structure.nodes[0].attributes.reset();
  EXPECT_EQ(json_of(structure).substr(0, 9), R"({"nodes":)");
  EXPECT_EQ(hex_of(structure, RecordForm::Array).substr(0, 5), "94 91");
  EXPECT_EQ(hex_of(structure, RecordForm::Array).substr(hex_of(structure, RecordForm::Array).size() - 8), "c0 90 90");
  structure.source_format = "html";
  EXPECT_NE(json_of(structure).find(R"(],"source_format":"html"})"), std::string::npos);

  const std::pair<NodeContent, std::string> contents[] = {
      {{NodeContent::Heading{2, "H"}}, R"({"node_type":"heading","level":2,"text":"H"})"},
      {{NodeContent::PageBreak{}}, R"({"node_type":"page_break"})"},
      {{NodeContent::Image{std::nullopt, 3, std::nullopt}}, R"({"node_type":"image","image_index":3})"},
      {{NodeContent::List{false}}, R"({"node_type":"list","ordered":false})"},
      {{NodeContent::MetadataBlock{}}, R"({"node_type":"metadata_block","entries":[]})"},
      {{NodeContent::Table{TableGrid{}}}, R"({"node_type":"table","grid":{"rows":0,"cols":0,"cells":[]}})"},
  };
  for (const auto& [content, json] : contents) EXPECT_EQ(json_of(content), json);
  EXPECT_EQ(hex_of(NodeContent{NodeContent::PageBreak{}}, RecordForm::Map), "81 " + s("node_type") + " " + s("page_break"));
  EXPECT_EQ(hex_of(NodeContent{NodeContent::PageBreak{}}, RecordForm::Array), "91 " + s("page_break"));
  EXPECT_EQ(hex_of(NodeContent{NodeContent::Image{}}, RecordForm::Array), "94 " + s("image") + " c0 c0 c0");

  EXPECT_EQ(json_of(DocumentRelationship{NodeIndex{4}, NodeIndex{9}, RelationshipKind::FootnoteReference}),
            R"({"source":4,"target":9,"kind":"footnote_reference"})");
  GridCell cell{"c", 0, 1, 1, 1, false, BoundingBox{0, 1, 2, 3}};
  EXPECT_EQ(json_of(cell),
            R"({"content":"c","row":0,"col":1,"row_span":1,"col_span":1,"is_header":false,)"
            R"("bbox":{"x0":0.0,"y0":1.0,"x1":2.0,"y1":3.0}})");
}

TEST(DocumentStructureRecords, NodeContentReaderRows) {
  expect_json_rows<NodeContent>({
      {R"({"node_type":"heading","level":2,"text":"H"})", "(read)"},
      {R"({"level":2,"text":"H","node_type":"heading"})", "(read)"},
      {R"({"node_type":"heading","node_type":"heading","level":2,"text":"H"})", "duplicate field `node_type`"},
      {R"({"text":"x"})", "missing field `node_type`"},
      {"[]", "missing field `node_type`"},
      {R"({"node_type":"Heading"})", std::string("unknown variant `Heading`, expected one of ") + kNodeTypes},
      {R"({"node_type":7})", "invalid type: integer `7`, expected variant identifier"},
      {R"({"node_type":"heading","text":"H"})", "missing field `level`"},
      {R"({"node_type":"heading","level":256,"text":"H"})", "invalid value: integer `256`, expected u8"},
      {R"({"node_type":"heading","level":255,"text":"H"})", "(read)"},
      {R"({"node_type":"code","text":"x"})", "(read)"},
      {R"({"node_type":"paragraph","text":"p","style":{"bold":[1]}})", "(read)"},
      {R"({"node_type":"paragraph","text":"p","text":"q"})", "duplicate field `text`"},
      {R"({"node_type":"page_break","text":1})", "(read)"},
      {R"(["page_break",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["heading",2])", "invalid length 1, expected struct variant NodeContent::Heading with 2 elements"},
      {R"(["heading",2,"H","x"])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["image",null,null,null])", "(read)"},
      {"5", "invalid type: integer `5`, expected internally tagged enum NodeContent"},
      {R"({"node_type":"list","ordered":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"node_type":"metadata_block","entries":[["k"]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"node_type":"table","grid":{"rows":1,"cols":1,"cells":[{"content":"c","col":0}]}})", "missing field `row`"},
      {R"({"node_type":"table","grid":[1,1,[],5]})", "invalid length 4, expected 3 elements in sequence"},
      {R"({"node_type":"table","grid":[1,1,[["c",0,0]]]})", "invalid length 6, expected struct GridCell with 7 elements"},
  });
  const std::string tag = "a9 6e 6f 64 65 5f 74 79 70 65";  // "node_type"
  expect_msgpack_rows<NodeContent>({
      {"82 " + tag + " 07 " + s("text") + " " + s("x"), "(read)"},
      {"81 " + tag + " 15", "invalid value: integer `21`, expected variant index 0 <= i < 21"},
      {"81 " + tag + " c3", "invalid type: boolean `true`, expected variant identifier"},
      {"81 " + tag + " " + s("Heading"), std::string("unknown variant `Heading`, expected one of ") + kNodeTypes},
      // Field positions as keys: fixint, uint 8 and uint 64 name one; uint 16 and uint 32 do not.
      {"83 " + tag + " 01 00 02 01 " + s("H"), "(read)"},
      {"83 " + tag + " 01 cc 00 02 cf 00 00 00 00 00 00 00 01 " + s("H"), "(read)"},
      {"83 " + tag + " 01 cd 00 00 02 01 " + s("H"), "invalid type: integer `0`, expected field identifier"},
      {"83 " + tag + " 01 ce 00 00 00 00 02 01 " + s("H"), "invalid type: integer `0`, expected field identifier"},
      {"82 " + tag + " 02 cb 3f f8 00 00 00 00 00 00 " + s("x"), "invalid type: floating point `1.5`, expected field identifier"},
      {"c4 01 00", "invalid type: byte array, expected internally tagged enum NodeContent"},
      {"82 c4 09 6e 6f 64 65 5f 74 79 70 65 c4 05 74 69 74 6c 65 " + s("text") + " a0", "(read)"},
      {"91 " + s("quote"), "(read)"},
      {"92 " + s("quote") + " c0", "invalid length 1, expected 0 elements in sequence"},
      {"90", "missing field `node_type`"},
  });
  NodeContent code = *codec::from_msgpack<NodeContent>(testing::hex("82 " + tag + " 07 " + s("text") + " " + s("x")));
  EXPECT_EQ(code, (NodeContent{NodeContent::Code{"x", std::nullopt}}));
  EXPECT_EQ(code.type_name(), "code");
}

TEST(DocumentStructureRecords, NodeAndStructureReaderRows) {
  const std::string quote = R"("content":{"node_type":"quote"})";
  expect_json_rows<DocumentNode>({
      {"{" + quote + "}", "(read)"},
      {R"({"id":"n"})", "missing field `content`"},
      {"{" + quote + R"(,"content_layer":"Body"})", "unknown variant `Body`, expected one of `body`, `header`, `footer`, `footnote`"},
      {"{" + quote + R"(,"content_layer":1})", "expected value"},
      {"{" + quote + R"(,"content_layer":{"footer":null}})", "(read)"},
      {"{" + quote + R"(,"parent":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"{" + quote + R"(,"parent":4294967295})", "(read)"},
      {"{" + quote + R"(,"parent":"1"})", "invalid type: string \"1\", expected u32"},
      {"{" + quote + R"(,"id":"a","id":"b"})", "duplicate field `id`"},
      {"{" + quote + R"(,"Id":"a","extra":[[{}]]})", "(read)"},
      {"{" + quote + R"(,"attributes":null})", "(read)"},
      {"{" + quote + R"(,"children":null})", "invalid type: null, expected a sequence"},
      {R"({"content":5})", "invalid type: integer `5`, expected internally tagged enum NodeContent"},
      {"{" + quote + R"(,"annotations":[{"start":0,"end":4294967296,"kind":{"annotation_type":"bold"}}]})",
       "invalid value: integer `4294967296`, expected u32"},
  });
  const DocumentNode read = *codec::from_json<DocumentNode>("{" + quote + R"(,"attributes":{}})");
  EXPECT_EQ(read.id, "");
  EXPECT_EQ(read.content_layer, ContentLayer::Body);
  ASSERT_TRUE(read.attributes.has_value());
  EXPECT_TRUE(read.attributes->empty());

  const std::string quote_content = "91 " + s("quote");
  expect_msgpack_rows<DocumentNode>({
      {"81 01 " + quote_content, "(read)"},
      {"82 01 " + quote_content + " 0a c0", "(read)"},
      {"82 01 " + quote_content + " " + s("content_layer") + " 02", "(read)"},
      {"82 01 " + quote_content + " " + s("content_layer") + " 04", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {"82 01 " + quote_content + " " + s("content_layer") + " c3", "invalid type: boolean `true`, expected enum ContentLayer"},
      {"93 a0 " + quote_content + " c0", "invalid length 5, expected struct DocumentNode with 10 elements"},
      {"9b a0 " + quote_content + " c0 90 " + s("body") + " c0 c0 c0 90 c0 c0", "invalid length 11, expected struct DocumentNode with 10 elements"},
      {"c4 00", "invalid length 1, expected struct DocumentNode with 10 elements"},
      {"c4 01 05", "invalid type: integer `5`, expected a string"},
      {"81 c3 c0", "invalid type: boolean `true`, expected field identifier"},
  });
  EXPECT_EQ(codec::from_msgpack<DocumentNode>(testing::hex("82 01 " + quote_content + " " + s("content_layer") + " 02"))
                ->content_layer,
            ContentLayer::Footer);

  expect_msgpack_rows<DocumentStructure>({
      {"91 90", "invalid length 1, expected struct DocumentStructure with 4 elements"},
      {"92 90 c0", "(read)"},
      {"05", "invalid type: integer `5`, expected struct DocumentStructure"},
      {"80", "missing field `nodes`"},
  });
  expect_msgpack_rows<DocumentRelationship>({
      {"93 04 09 " + s("caption"), "(read)"},
      {"93 04 09 07", "invalid value: integer `7`, expected variant index 0 <= i < 7"},
      {"c4 03 01 02 03", "invalid type: integer `1`, expected tuple struct NodeIndex"},
      {"82 00 04 01 09", "missing field `kind`"},
  });
  expect_json_rows<DocumentRelationship>({
      {R"({"source":4,"target":9,"kind":"Caption"})",
       "unknown variant `Caption`, expected one of `footnote_reference`, `citation_reference`, `internal_link`, "
       "`caption`, `label`, `toc_entry`, `cross_reference`"},
      {R"({"source":-1,"target":9,"kind":"caption"})", "invalid value: integer `-1`, expected u32"},
  });
}

TEST(DocumentStructureRecords, AnnotationReaderRowsAndDiagnosticText) {
  const std::string span = R"({"start":0,"end":5,"kind":)";
  expect_json_rows<TextAnnotation>({
      {span + R"({"annotation_type":"bold"}})", "(read)"},
      {R"({"start":0,"end":5})", "missing field `kind`"},
      {span + R"({"url":"u","annotation_type":"link"}})", "(read)"},
      {span + R"({"annotation_type":"Bold"}})", std::string("unknown variant `Bold`, expected one of ") + kAnnotationTypes},
      {span + R"({"annotation_type":7}})", "invalid type: integer `7`, expected variant identifier"},
      {span + R"({"annotation_type":"color"}})", "missing field `value`"},
      {span + R"({"annotation_type":"custom","name":"n"}})", "(read)"},
      {span + R"({"annotation_type":"custom","value":"v"}})", "missing field `name`"},
      {span + R"({"annotation_type":"bold","url":"x"}})", "(read)"},
      {span + R"(["bold","x"]})", "invalid length 1, expected 0 elements in sequence"},
      {span + R"(["link","u"]})", "invalid length 1, expected struct variant AnnotationKind::Link with 2 elements"},
      {span + R"(["link","u",null,"x"]})", "invalid length 3, expected 2 elements in sequence"},
      {span + R"({"annotation_type":"link","url":1}})", "invalid type: integer `1`, expected a string"},
      {span + R"({"annotation_type":"link","url":"u","url":"v"}})", "duplicate field `url`"},
      {span + R"({"annotation_type":"bold","annotation_type":"bold"}})", "duplicate field `annotation_type`"},
      {span + "5}", "invalid type: integer `5`, expected internally tagged enum AnnotationKind"},
      {"5", "invalid type: integer `5`, expected struct TextAnnotation"},
      {"[0,5]", "invalid length 2, expected struct TextAnnotation with 3 elements"},
  });
  const std::string tag = s("annotation_type");
  expect_msgpack_rows<AnnotationKind>({
      {"81 " + tag + " 07", "missing field `url`"},
      {"82 " + tag + " 07 00 " + s("u"), "(read)"},
      {"81 " + tag + " 0c", "invalid value: integer `12`, expected variant index 0 <= i < 12"},
      {"80", "missing field `annotation_type`"},
  });
  // Offsets inside a character come out unchanged.
  const TextAnnotation inside = *codec::from_json<TextAnnotation>(R"({"start":0,"end":3,"kind":{"annotation_type":"bold"}})");
  EXPECT_EQ(inside.end, 3u);

  AnnotationKind link{AnnotationKind::Link{"u", std::nullopt}};
  EXPECT_EQ(json_of(link), R"({"annotation_type":"link","url":"u"})");
  EXPECT_EQ(hex_of(link, RecordForm::Array), "93 " + s("link") + " " + s("u") + " c0");
  AnnotationKind empty_title{AnnotationKind::Link{"u", ""}};
  EXPECT_EQ(*codec::from_json<AnnotationKind>(json_of(empty_title)), empty_title);
  EXPECT_EQ(json_of(TextAnnotation{0, 5, {AnnotationKind::Bold{}}}), span + R"({"annotation_type":"bold"}})");
  EXPECT_EQ(hex_of(AnnotationKind{AnnotationKind::Bold{}}, RecordForm::Map), "81 " + tag + " " + s("bold"));

  const std::pair<AnnotationKind, std::string> texts[] = {
      {{AnnotationKind::Highlight{}}, "Highlight"},
      {{AnnotationKind::Custom{"size", std::nullopt}}, R"(Custom { name: "size", value: None })"},
      {{AnnotationKind::Link{"a\"b\\\n", "t"}}, R"(Link { url: "a\"b\\\n", title: Some("t") })"},
      {{AnnotationKind::FontSize{"12pt"}}, R"(FontSize { value: "12pt" })"},
  };
  for (const auto& [kind, text] : texts) EXPECT_EQ(describe(kind), text);
}

TEST(DocumentStructureRecords, GridReaderRows) {
  expect_json_rows<GridCell>({
      {R"({"content":"c","row":0,"col":1})", "(read)"},
      {R"({"content":"c","col":1})", "missing field `row`"},
      {R"({"content":"c","row":0,"col":1,"row_span":-1})", "invalid value: integer `-1`, expected u32"},
  });
  const GridCell defaults = *codec::from_json<GridCell>(R"({"content":"c","row":0,"col":1})");
  EXPECT_EQ(defaults, (GridCell{"c", 0, 1, 1, 1, false, std::nullopt}));
  expect_msgpack_rows<GridCell>({
      {"93 " + s("c") + " 00 01", "invalid length 6, expected struct GridCell with 7 elements"},
      {"97 " + s("c") + " 00 01 01 01 c2 c0", "(read)"},
  });
  expect_msgpack_rows<TableGrid>({{"93 00 00 90", "(read)"}, {"92 00 00", "invalid length 2, expected struct TableGrid with 3 elements"}});
}

TEST(DocumentStructureRecords, FinalizeNodeTypes) {
  const auto types_of = [](std::vector<NodeContent> contents) {
    DocumentStructure structure;
    structure.node_types = {"stale"};
    for (NodeContent& content : contents) structure.nodes.push_back(DocumentNode{"", std::move(content)});
    finalize_node_types(structure);
    return structure.node_types;
  };
  using NC = NodeContent;
  EXPECT_EQ(types_of({{NC::Paragraph{}}, {NC::Heading{}}, {NC::Paragraph{}}, {NC::Group{}}, {NC::List{}}, {NC::ListItem{}}}),
            (std::vector<std::string>{"group", "heading", "list", "list_item", "paragraph"}));
  EXPECT_EQ(types_of({{NC::Paragraph{}}, {NC::PageBreak{}}}), (std::vector<std::string>{"page_break", "paragraph"}));
  EXPECT_TRUE(types_of({}).empty());
  const DocumentStructure sample = testing::sample_structure();
  EXPECT_EQ(sample.node_types.size(), 21u);
  EXPECT_TRUE(std::is_sorted(sample.node_types.begin(), sample.node_types.end()));
}

TEST(DjotRecords, FormsAndReaderRows) {
  using namespace djot;
  FormattedBlock heading{BlockType::Heading, 2, {InlineElement{InlineType::Text, "Intro", std::nullopt, std::nullopt}},
                         std::nullopt, std::nullopt, std::nullopt, {}};
  EXPECT_EQ(json_of(heading), R"({"block_type":"heading","level":2,"inline_content":[{"element_type":"text","content":"Intro"}]})");
  EXPECT_EQ(hex_of(heading, RecordForm::Map),
            "83 " + s("block_type") + " " + s("heading") + " " + s("level") + " 02 " + s("inline_content") + " 91 82 " +
                s("element_type") + " " + s("text") + " " + s("content") + " " + s("Intro"));
  EXPECT_EQ(hex_of(heading, RecordForm::Array),
            "97 " + s("heading") + " 02 91 94 " + s("text") + " " + s("Intro") + " c0 c0 c0 c0 c0 90");
  EXPECT_EQ(json_of(Attributes{}), "{}");
  EXPECT_EQ(hex_of(Attributes{}, RecordForm::Map), "80");
  EXPECT_EQ(hex_of(Attributes{}, RecordForm::Array), "93 c0 90 90");
  EXPECT_EQ(json_of(DjotContent{}),
            R"({"plain_text":"","blocks":[],"metadata":{"ocr_used":false},"tables":[],"images":[],"links":[],"footnotes":[]})");
  InlineElement with_empty_map{InlineType::Span, "s", std::nullopt, utils::InsertionOrderedMap<std::string, std::string>{}};
  EXPECT_EQ(json_of(with_empty_map), R"({"element_type":"span","content":"s","metadata":{}})");

  const std::string content_keys = R"("plain_text":"","blocks":[],"metadata":{},"tables":[],"images":[],"footnotes":[])";
  expect_json_rows<DjotContent>({
      {R"({"plain_text":"","blocks":[],"metadata":{},"tables":[],"images":[],"links":[],"footnotes":[]})", "(read)"},
      {"{" + content_keys + "}", "missing field `links`"},
  });
  constexpr const char* kBlockTypes =
      "`paragraph`, `heading`, `blockquote`, `code_block`, `list_item`, `ordered_list`, `bullet_list`, `task_list`, "
      "`definition_list`, `definition_term`, `definition_description`, `div`, `section`, `thematic_break`, "
      "`raw_block`, `math_display`";
  expect_json_rows<FormattedBlock>({
      {R"({"block_type":"heading"})", "missing field `inline_content`"},
      {R"({"block_type":"heading","inline_content":[]})", "(read)"},
      {R"({"block_type":"figure","inline_content":[]})", std::string("unknown variant `figure`, expected one of ") + kBlockTypes},
      {R"({"block_type":"Heading","inline_content":[]})", std::string("unknown variant `Heading`, expected one of ") + kBlockTypes},
      {R"({"block_type":{"heading":null},"inline_content":[]})", "(read)"},
      {R"({"block_type":1,"inline_content":[]})", "expected value"},
      {R"({"block_type":"heading","inline_content":[],"level":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"block_type":"heading","inline_content":[],"level":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"block_type":"heading","inline_content":"x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"block_type":"heading","inline_content":[],"Level":3,"heading_level":[1]})", "(read)"},
      {R"({"block_type":"heading","inline_content":[],"attributes":{"key_values":[["label"]]}})",
       "invalid length 1, expected a tuple of size 2"},
  });
  expect_json_rows<InlineElement>({
      {R"({"element_type":"text","content":"a","content":"a"})", "duplicate field `content`"},
  });
  expect_msgpack_rows<FormattedBlock>({
      {"82 " + s("block_type") + " 01 " + s("inline_content") + " 90", "(read)"},
      {"82 " + s("block_type") + " 10 " + s("inline_content") + " 90", "invalid value: integer `16`, expected variant index 0 <= i < 16"},
      {"82 " + s("block_type") + " 81 " + s("heading") + " c0 " + s("inline_content") + " 90", "(read)"},
      {"83 " + s("block_type") + " 01 " + s("inline_content") + " 90 07 c3", "(read)"},
      {"83 " + s("block_type") + " 01 " + s("inline_content") + " 90 01 03", "(read)"},
      {"96 01 c0 90 c0 c0 c0", "(read)"},
      {"c4 01 05", "invalid type: integer `5`, expected enum BlockType"},
      {"c4 00", "invalid length 0, expected struct FormattedBlock with 7 elements"},
  });
  EXPECT_EQ(codec::from_msgpack<FormattedBlock>(testing::hex("83 " + s("block_type") + " 01 " + s("inline_content") + " 90 01 03"))->level, 3u);
  expect_msgpack_rows<DjotImage>({{"92 " + s("i") + " " + s("a"), "invalid length 2, expected struct DjotImage with 4 elements"}});
  expect_msgpack_rows<Footnote>({{"93 " + s("1") + " 90 90", "invalid length 3, expected struct Footnote with 2 elements"}});
}

}  // namespace
}  // namespace zembra::types

namespace zembra::types {
namespace {

// A node content is buffered before it is read; the buffering counts levels like the reader
// itself: 127 JSON levels read and 128 fail, 1,023 MessagePack levels read and 1,024 fail.
TEST(DocumentStructureRecords, BufferedContentKeepsTheNestingLimits) {
  const auto json_with = [](std::size_t levels) {  // structure, nodes, node, content, then arrays
    const std::size_t arrays = levels - 4;
    return R"({"nodes":[{"content":{"node_type":"quote","x":)" + std::string(arrays, '[') + std::string(arrays, ']') +
           "}}]}";
  };
  EXPECT_TRUE(codec::from_json<DocumentStructure>(json_with(127)).ok());
  const auto too_deep = codec::from_json<DocumentStructure>(json_with(128));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(testing::without_position(too_deep.error().message()), "recursion limit exceeded");

  const auto msgpack_with = [](std::size_t levels) {
    std::vector<std::uint8_t> bytes = testing::hex("81 a5 6e 6f 64 65 73 91 81 a7 63 6f 6e 74 65 6e 74 82 a9 6e 6f 64 65 5f "
                                                   "74 79 70 65 a5 71 75 6f 74 65 a1 78");
    bytes.insert(bytes.end(), levels - 5, 0x91);
    bytes.push_back(0x90);
    return bytes;
  };
  EXPECT_TRUE(codec::from_msgpack<DocumentStructure>(msgpack_with(1023)).ok());
  const auto too_deep_msgpack = codec::from_msgpack<DocumentStructure>(msgpack_with(1024));
  ASSERT_FALSE(too_deep_msgpack.ok());
  EXPECT_EQ(too_deep_msgpack.error().message(), "depth limit exceeded");
}

}  // namespace
}  // namespace zembra::types
