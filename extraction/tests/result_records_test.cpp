// The records an extracted document holds, one table per family: written forms and reader rules
// in JSON and both MessagePack forms, with the readers' error texts.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "support/codec_rows.hpp"
#include "support/sample_document.hpp"
#include "zembra/codec/codec.hpp"
#include "zembra/types/extracted_document.hpp"

namespace zembra::types {
namespace {

using codec::RecordForm;
using testing::hex;
using testing::hex_of;
using testing::json_of;
using testing::json_outcome;
using testing::msgpack_outcome;
using testing::Row;
using testing::to_hex;

TEST(OcrElementRecords, FormsAndReaderRows) {
  OcrElement bare;
  bare.text = "a";
  bare.geometry.shape = OcrBoundingGeometry::Rectangle{10, 20, 30, 40};
  bare.confidence.recognition = 0.5;
  EXPECT_EQ(json_of(bare),
            R"({"text":"a","geometry":{"type":"rectangle","left":10,"top":20,"width":30,"height":40},)"
            R"("confidence":{"recognition":0.5},"level":"line","page_number":1})");
  EXPECT_EQ(hex_of(bare, RecordForm::Map).substr(0, 2), "85");
  // Array form: 8 positions, the last three nil, nil and an empty map.
  EXPECT_EQ(hex_of(bare, RecordForm::Array),
            "98 a1 61 95 a9 72 65 63 74 61 6e 67 6c 65 0a 14 1e 28 92 c0 cb 3f e0 00 00 00 00 00 00 a4 6c 69 6e 65 c0 01 c0 80");
  EXPECT_TRUE(testing::round_trips(bare));
  EXPECT_TRUE(testing::round_trips(testing::sample_ocr_element(1)));

  const std::string geometry = R"("geometry":{"type":"rectangle","left":1,"top":2,"width":3,"height":4})";
  const std::pair<std::string, std::string> json_rows[] = {
      {(R"({"text":"t",)" + geometry + R"(,"confidence":{"recognition":1}})"), "(read)"},
      {(R"({"text":"t",)" + geometry + "}"), "missing field `confidence`"},
      {R"({"text":"t","geometry":{"left":1,"top":2,"width":3,"height":4,"type":"rectangle"},"confidence":{"recognition":1}})", "(read)"},
      {R"({"text":"t","geometry":{"type":"Rectangle"},"confidence":{"recognition":1}})",
       "unknown variant `Rectangle`, expected one of `rectangle`, `quadrilateral`"},
      {R"({"text":"t","geometry":{"left":1},"confidence":{"recognition":1}})", "missing field `type`"},
      {R"({"text":"t","geometry":{"type":"rectangle","left":1,"top":2,"width":3},"confidence":{"recognition":1}})", "missing field `height`"},
      {R"({"text":"t","geometry":{"type":"quadrilateral","points":[[0,0],[1,0],[1,1]]},"confidence":{"recognition":1}})",
       "invalid length 3, expected a tuple of size 4"},
      {R"({"text":"t","geometry":{"type":"quadrilateral","points":[[0,0,0],[1,0,0],[1,1,0],[0,1,0]]},"confidence":{"recognition":1}})",
       "invalid length 3, expected 2 elements in sequence"},
      {R"({"text":"t","geometry":"rectangle","confidence":{"recognition":1}})",
       "invalid type: string \"rectangle\", expected internally tagged enum OcrBoundingGeometry"},
      {R"({"text":"t","geometry":["rectangle",1,2,3,4,5],"confidence":{"recognition":1}})",
       "invalid length 5, expected 4 elements in sequence"},
      {R"({"text":"t","geometry":["quadrilateral"],"confidence":{"recognition":1}})",
       "invalid length 0, expected struct variant OcrBoundingGeometry::Quadrilateral with 1 element"},
      {(R"({"text":"t",)" + geometry + R"(,"confidence":{"detection":0.5}})"), "missing field `recognition`"},
      {(R"({"text":"t",)" + geometry + R"(,"confidence":{"recognition":1},"backend_metadata":null})"),
       "invalid type: null, expected a map"},
      {(R"({"text":"t",)" + geometry + R"(,"confidence":{"recognition":1},"level":"Word"})"),
       "unknown variant `Word`, expected one of `word`, `line`, `block`, `page`"},
      {(R"({"text":"t",)" + geometry + R"(,"confidence":{"recognition":1},"rotation":{"confidence":1}})"),
       "missing field `angle_degrees`"},
      {(R"({"text":"t",)" + geometry + R"(,"confidence":[null]})"),
       "invalid length 1, expected struct OcrConfidence with 2 elements"},
  };
  for (const auto& [input, outcome] : json_rows) EXPECT_EQ(json_outcome<OcrElement>(input), outcome) << input;

  const auto defaults = codec::from_json<OcrElement>(R"({"text":"t",)" + geometry +
                                                     R"(,"confidence":{"recognition":0.9},"backend_metadata":{}})");
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->level, OcrElementLevel::Line);
  EXPECT_EQ(defaults->page_number, 1u);
  EXPECT_EQ(json_of(defaults->confidence), R"({"recognition":0.9})");
  EXPECT_EQ(json_of(*defaults).find("backend_metadata"), std::string::npos);

  // Inside the geometry: a tag by index; key 0 as fixint names "left", as uint 16 it cannot.
  const Row msgpack_rows[] = {
      {"85 a4 74 79 70 65 00 00 01 01 02 02 03 03 04", "(read)"},
      {"82 a4 74 79 70 65 01 a6 70 6f 69 6e 74 73 94 92 00 00 92 01 00 92 01 01 92 00 01", "(read)"},
      {"81 a4 74 79 70 65 02", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"85 a4 74 79 70 65 00 cd 00 00 01 01 02 02 03 03 04", "invalid type: integer `0`, expected field identifier"},
      {"c4 01 00", "invalid type: byte array, expected internally tagged enum OcrBoundingGeometry"},
      {"82 a4 74 79 70 65 00 a4 74 79 70 65 00", "duplicate field `type`"},
      {"90", "missing field `type`"},
      {"95 00 01 02 03 04", "(read)"},
  };
  for (const Row& row : msgpack_rows) EXPECT_EQ(msgpack_outcome<OcrBoundingGeometry>(row.input), row.outcome) << row.input;

  const Row level_rows[] = {
      {"02", "(read)"},
      {"04", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {"a4 57 6f 72 64", "unknown variant `Word`, expected one of `word`, `line`, `block`, `page`"},
  };
  for (const Row& row : level_rows) EXPECT_EQ(msgpack_outcome<OcrElementLevel>(row.input), row.outcome) << row.input;
  EXPECT_EQ(*codec::from_msgpack<OcrElementLevel>(hex("02")), OcrElementLevel::Block);

  // A recognition that is not finite: null in JSON, which does not read back; float 64 in MessagePack.
  OcrConfidence nan_confidence{std::nullopt, std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(json_of(nan_confidence), R"({"recognition":null})");
  EXPECT_EQ(json_outcome<OcrConfidence>(json_of(nan_confidence)), "invalid type: null, expected f64");
  EXPECT_TRUE(std::isnan(codec::from_msgpack<OcrConfidence>(*codec::to_msgpack(nan_confidence, RecordForm::Map))->recognition));
}

TEST(TableFormulaLinkRecords, FormsAndReaderRows) {
  ExtractedUri bare{"https://x", std::nullopt, std::nullopt, UriKind::Email};
  EXPECT_EQ(json_of(bare), R"({"url":"https://x","kind":"email"})");
  EXPECT_EQ(hex_of(bare, RecordForm::Map).substr(0, 2), "82");
  EXPECT_EQ(hex_of(bare, RecordForm::Array), "94 a9 68 74 74 70 73 3a 2f 2f 78 c0 c0 a5 65 6d 61 69 6c");
  // An absent field before a present one survives the array form.
  EXPECT_TRUE(testing::round_trips(ExtractedUri{"#a", std::nullopt, 3, UriKind::Anchor}));
  EXPECT_TRUE(testing::round_trips(Formula{"x", std::nullopt, 2}));
  EXPECT_TRUE(testing::round_trips(Table{{{"a"}, {}}, "|a|", 0, std::nullopt, "t", std::nullopt}));

  const Row table_rows[] = {
      {R"([[["a","b"],["c"]],"md",1])", "(read)"},
      {R"([[["a"]],"md"])", "invalid length 2, expected struct Table with 6 elements"},
      {R"({"cells":[],"markdown":""})", "missing field `page_number`"},
      {R"({"cells":[[1]],"markdown":"","page_number":1})", "invalid type: integer `1`, expected a string"},
      {R"({"cells":[],"markdown":"","page_number":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"cells":[],"markdown":"","page_number":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"cells":[],"markdown":"","page_number":1.5})", "invalid type: floating point `1.5`, expected u32"},
  };
  for (const Row& row : table_rows) EXPECT_EQ(json_outcome<Table>(row.input), row.outcome) << row.input;
  const Row link_rows[] = {
      {R"(["u",null,null,"anchor"])", "(read)"},
      {R"(["u"])", "invalid length 1, expected struct ExtractedUri with 4 elements"},
      {R"({"url":"u","kind":"link"})",
       "unknown variant `link`, expected one of `hyperlink`, `image`, `anchor`, `citation`, `reference`, `email`"},
      {R"({"url":"u","kind":{"image":null}})", "(read)"},
      {R"({"url":"u","kind":{"image":1}})", "invalid type: integer `1`, expected unit variant"},
  };
  for (const Row& row : link_rows) EXPECT_EQ(json_outcome<ExtractedUri>(row.input), row.outcome) << row.input;
  EXPECT_EQ(json_outcome<Formula>(R"(["x"])"), "(read)");
  EXPECT_EQ(json_outcome<Formula>(R"([])"), "invalid length 0, expected struct Formula with 3 elements");
}

TEST(PageRecords, FormsAndReaderRows) {
  HierarchicalBlock block{"h", 12.5f, "h1", std::array<float, 4>{1, 2, 3, 4}};
  EXPECT_EQ(json_of(block), R"({"text":"h","font_size":12.5,"level":"h1","bbox":[1.0,2.0,3.0,4.0]})");
  // The four numbers are float 32 in both forms.
  const std::string box = "94 ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00 ca 40 80 00 00";
  EXPECT_TRUE(hex_of(block, RecordForm::Map).ends_with(box));
  EXPECT_EQ(hex_of(block, RecordForm::Array), "94 a1 68 ca 41 48 00 00 a2 68 31 " + box);
  block.bbox.reset();
  EXPECT_EQ(hex_of(block, RecordForm::Map).substr(0, 2), "83");

  PageInfo info;
  info.number = 1;
  EXPECT_EQ(json_of(info), R"({"number":1})");
  EXPECT_EQ(hex_of(info, RecordForm::Array), "97 01 c0 c0 c0 c0 c0 c2");

  const Row page_info_rows[] = {
      {"[1,null,null,null,null,null]", "(read)"},
      {"[1,null,null,null,null]", "invalid length 5, expected struct PageInfo with 7 elements"},
      {R"({"title":"x"})", "missing field `number`"},
  };
  for (const Row& row : page_info_rows) EXPECT_EQ(json_outcome<PageInfo>(row.input), row.outcome) << row.input;

  const Row page_rows[] = {
      {R"({"page_number":1,"content":""})", "(read)"},
      {R"([1,"",[],[],null,null,null,null,null,null])", "(read)"},
      {R"([1,""])", "invalid length 4, expected struct PageContent with 10 elements"},
      {R"({"page_number":1,"content":"","layout_regions":[{"class":"table","confidence":1,"bounding_box":[0,0,1,1],"area_fraction":0.5}]})", "(read)"},
      {R"({"page_number":1,"content":"","layout_regions":[{"class":"a","class_name":"b","confidence":1,"bounding_box":[0,0,1,1],"area_fraction":0.5}]})",
       "duplicate field `class_name`"},
      {R"({"page_number":1,"content":"","hierarchy":{"block_count":1,"blocks":[{"text":"","font_size":1,"level":"","bbox":[1,2,3]}]}})",
       "invalid length 3, expected a tuple of size 4"},
      {R"({"page_number":1,"content":"","hierarchy":[1]})", "(read)"},
  };
  for (const Row& row : page_rows) EXPECT_EQ(json_outcome<PageContent>(row.input), row.outcome) << row.input;

  const Row structure_rows[] = {
      {R"({"total_count":2,"unit_type":"sheet"})", "(read)"},
      {"[2]", "invalid length 1, expected struct PageStructure with 4 elements"},
      {R"({"total_count":2,"unit_type":{"slide":null,"sheet":null}})", "invalid value: map, expected map with a single key"},
  };
  for (const Row& row : structure_rows) EXPECT_EQ(json_outcome<PageStructure>(row.input), row.outcome) << row.input;
  EXPECT_EQ(msgpack_outcome<PageUnitType>("03"), "invalid value: integer `3`, expected variant index 0 <= i < 3");
  EXPECT_EQ(json_outcome<PageBoundary>("[0,1]"), "invalid length 2, expected struct PageBoundary with 3 elements");
}

TEST(ChunkRecords, FormsAndReaderRows) {
  Chunk chunk;
  chunk.content = "c";
  EXPECT_EQ(json_of(chunk),
            R"({"content":"c","chunk_type":"unknown","metadata":{"byte_start":0,"byte_end":0,"chunk_index":0,"total_chunks":0}})");
  EXPECT_TRUE(testing::round_trips((*testing::sample_document(0).chunks)[0]));

  const std::string metadata = R"("metadata":{"byte_start":0,"byte_end":1,"chunk_index":0,"total_chunks":1})";
  const std::string short_metadata = "[0,1,null,0,1,null,null]";
  const std::pair<std::string, std::string> rows[] = {
      {R"({"content":"c",)" + metadata + "}", "(read)"},
      {R"({"content":"c","chunk_type":"org_chart",)" + metadata + "}", "(read)"},
      {R"({"content":"c","chunk_type":"chart",)" + metadata + "}",
       "unknown variant `chart`, expected one of `heading`, `party_list`, `definitions`, `operative_clause`, "
       "`signature_block`, `schedule`, `table_like`, `formula`, `code_block`, `function`, `class`, `module`, "
       "`image`, `org_chart`, `diagram`, `unknown`"},
      {R"({"content":"c"})", "missing field `metadata`"},
      {R"(["c","heading",null,null,null,)" + short_metadata + "]", "(read)"},
      {R"(["c"])", "invalid length 2, expected struct Chunk with 6 elements"},
      {R"(["c","heading",null])", "invalid length 5, expected struct Chunk with 6 elements"},
      {R"({"content":"c","metadata":[0,1,null,0,1,null]})", "invalid length 6, expected struct ChunkMetadata with 13 elements"},
      {R"({"content":"c","metadata":{"byte_start":0,"byte_end":1,"chunk_index":0,"total_chunks":1,"heading_context":{}}})",
       "missing field `headings`"},
      {R"({"content":"c","metadata":{"byte_start":0,"byte_end":1,"chunk_index":0,"total_chunks":1,"heading_context":{"headings":[[256,"h"]]}}})",
       "invalid value: integer `256`, expected u8"},
      {R"({"content":"c","sparse_embedding":{"indices":[1]},)" + metadata + "}", "missing field `values`"},
      {R"({"content":"c","late_interaction":[1,2],)" + metadata + "}",
       "invalid length 2, expected struct MultiVectorEmbedding with 3 elements"},
  };
  for (const auto& [input, outcome] : rows) EXPECT_EQ(json_outcome<Chunk>(input), outcome) << input;
  const auto read = codec::from_json<Chunk>(R"(["c","heading",null,null,null,)" + short_metadata + "]");
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(read->metadata.heading_path.empty());
  // The dense vector is float 32 in MessagePack.
  Chunk with_vector = chunk;
  with_vector.embedding = std::vector<float>{1.0f};
  EXPECT_NE(hex_of(with_vector, RecordForm::Map).find("91 ca 3f 80 00 00"), std::string::npos);
}

TEST(ImageAndElementRecords, FormsAndReaderRows) {
  ExtractedImage bare;
  bare.format = "png";
  EXPECT_EQ(json_of(bare), R"({"data":[],"format":"png","image_index":0,"is_mask":false})");
  EXPECT_EQ(hex_of(bare, RecordForm::Map).substr(0, 2), "84");
  EXPECT_EQ(hex_of(bare, RecordForm::Array), "dc 00 13 c4 00 a3 70 6e 67 00 " + std::string("c0 c0 c0 c0 c0 c2 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0"));
  ExtractedImage with_kind = bare;
  with_kind.kind_confidence = 0.1f;
  with_kind.image_kind = ImageKind::PageRaster;
  EXPECT_NE(json_of(with_kind).find(R"("image_kind":"page_raster","kind_confidence":0.1})"), std::string::npos);
  EXPECT_TRUE(testing::round_trips(with_kind));

  const Row image_rows[] = {
      {R"({"data":"PNG","format":"png","image_index":0})", "(read)"},
      {R"({"data":[256],"format":"png","image_index":0})", "invalid value: integer `256`, expected u8"},
      {R"({"format":"png","image_index":0})", "missing field `data`"},
      {R"([[],"png",0,null,null,null,null,null,false,null,null])", "(read)"},
      {R"([[],"png",0,null,null,null,null,null,false,null])", "invalid length 10, expected struct ExtractedImage with 19 elements"},
      {R"({"data":[],"format":"png","image_index":0,"image_kind":"Logo"})",
       "unknown variant `Logo`, expected one of `photograph`, `diagram`, `chart`, `drawing`, `text_block`, "
       "`decoration`, `logo`, `icon`, `tile_fragment`, `mask`, `page_raster`, `unknown`"},
      {R"({"data":[],"format":"png","image_index":0,"ocr_result":{"content":""}})", "missing field `mime_type`"},
  };
  for (const Row& row : image_rows) EXPECT_EQ(json_outcome<ExtractedImage>(row.input), row.outcome) << row.input;
  EXPECT_EQ(msgpack_outcome<ImageKind>("81 0a c0"), "(read)");
  EXPECT_EQ(msgpack_outcome<ImageKind>("82 0a c0 0b c0"), "invalid length 2, expected map with a single key");
  EXPECT_EQ(msgpack_outcome<ImageKind>("0c"), "invalid value: integer `12`, expected variant index 0 <= i < 12");

  // Element metadata writes its optional fields always, as null when absent; the id is never written.
  Element element;
  element.element_id = "elem-1";
  element.text = "t";
  EXPECT_EQ(json_of(element),
            R"({"element_type":"narrative_text","text":"t","metadata":{"page_number":null,"filename":null,"coordinates":null,"element_index":null,"additional":{}}})");
  const auto read = codec::from_json<Element>(json_of(element));
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(read->element_id.empty());
  const Row element_rows[] = {
      {R"({"element_type":"title","text":"","metadata":{"additional":{}}})", "(read)"},
      {R"({"element_type":"title","text":"","metadata":{}})", "missing field `additional`"},
      {R"({"element_type":"Title","text":"","metadata":{"additional":{}}})",
       "unknown variant `Title`, expected one of `title`, `narrative_text`, `heading`, `list_item`, `table`, `image`, "
       "`page_break`, `code_block`, `formula`, `block_quote`, `footer`, `header`"},
      {R"({"element_type":"title","text":"","metadata":{"additional":{"a":1}}})", "invalid type: integer `1`, expected a string"},
      {R"(["title",""])", "invalid length 2, expected struct Element with 3 elements"},
      {R"(["title","",[null,null,null,null]])", "invalid length 4, expected struct ElementMetadata with 5 elements"},
  };
  for (const Row& row : element_rows) EXPECT_EQ(json_outcome<Element>(row.input), row.outcome) << row.input;
}

TEST(UsageLanguageAndSettingsRecords, FormsAndReaderRows) {
  LlmUsage usage{"m", "s", std::nullopt, 5, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(json_of(usage), R"({"model":"m","source":"s","output_tokens":5})");
  EXPECT_EQ(hex_of(usage, RecordForm::Array), "97 a1 6d a1 73 c0 05 c0 c0 c0");
  EXPECT_TRUE(testing::round_trips(usage));
  EXPECT_EQ(json_outcome<LlmUsage>(R"(["m","s",null,5])"), "invalid length 4, expected struct LlmUsage with 7 elements");
  EXPECT_EQ(json_outcome<LanguageConfidence>(R"({"language":"en","confidence":1,"proportion":1,"script":"Latn"})"),
            "missing field `reliable`");
  EXPECT_EQ(json_outcome<ProcessingWarning>(R"(["docx"])"), "invalid length 1, expected struct ProcessingWarning with 2 elements");
  EXPECT_EQ(msgpack_outcome<ProcessingWarning>("82 a7 6d 65 73 73 61 67 65 a0 a7 6d 65 73 73 61 67 65 a0"),
            "duplicate field `message`");

  ImagePreprocessingMetadata pre = *testing::sample_metadata(0).image_preprocessing;
  EXPECT_TRUE(testing::round_trips(pre));
  pre.new_dimensions.reset();
  pre.calculated_dpi.reset();
  pre.resize_error.reset();
  // Its optional fields are written as null when absent.
  EXPECT_NE(json_of(pre).find(R"("new_dimensions":null)"), std::string::npos);
  EXPECT_EQ(hex_of(pre, RecordForm::Map).substr(0, 2), "8c");
  EXPECT_TRUE(testing::round_trips(pre));
  EXPECT_EQ(json_outcome<ImagePreprocessingMetadata>(R"({"original_dimensions":[1,2,3]})"), "trailing characters");
}

}  // namespace
}  // namespace zembra::types
