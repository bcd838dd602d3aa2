// The records beside a document's text (revisions, redaction, entities, PDF annotations and form
// fields, QR codes, classifications, summaries, translations): written forms and reader rules in
// JSON and both MessagePack forms, with the readers' error texts.

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/codec_rows.hpp"
#include "zembra/codec/codec.hpp"
#include "zembra/types/annotation_records.hpp"

namespace zembra::types {
namespace {

using codec::RecordForm;
using testing::expect_json_rows;
using testing::expect_msgpack_rows;
using testing::hex_of;
using testing::json_of;
using Rows = testing::TextRows;

std::string s(std::string_view text) { return testing::fixstr_hex(text); }

TEST(RevisionRecords, FormsAndReaderRows) {
  using namespace revisions;
  DocumentRevision bare{"r1", std::nullopt, std::nullopt, RevisionKind::Deletion, std::nullopt, {}};
  EXPECT_EQ(json_of(bare),
            R"({"revision_id":"r1","author":null,"timestamp":null,"kind":"deletion","anchor":null,)"
            R"("delta":{"content":[],"table_changes":[],"property_changes":[]}})");
  EXPECT_EQ(hex_of(bare, RecordForm::Array), "96 " + s("r1") + " c0 c0 " + s("deletion") + " c0 93 90 90 90");
  EXPECT_TRUE(testing::round_trips(bare));

  DocumentRevision full{"r2", "Ada", "2024-01-01T00:00:00Z", RevisionKind::FormatChange,
                        RevisionAnchor{RevisionAnchor::Sheet{2, std::nullopt}}, {}};
  full.delta.content = {DiffLine{DiffLine::Kind::Added, "new"}, DiffLine{DiffLine::Kind::Context, ""}};
  full.delta.table_changes = {CellChange{0, std::numeric_limits<std::uint64_t>::max(), "a", "b"}};
  full.delta.property_changes = {PropertyChange{"bold", std::nullopt, "true"}};
  EXPECT_TRUE(testing::round_trips(full));
  for (const RevisionAnchor& anchor : {RevisionAnchor{RevisionAnchor::Paragraph{0}}, RevisionAnchor{RevisionAnchor::TableCell{1, 2, 3}},
                                       RevisionAnchor{RevisionAnchor::Page{4}}, RevisionAnchor{RevisionAnchor::Slide{5}},
                                       RevisionAnchor{RevisionAnchor::Sheet{6, "Sheet1"}}})
    EXPECT_TRUE(testing::round_trips(anchor));
  EXPECT_EQ(json_of(RevisionAnchor{RevisionAnchor::Sheet{6, std::nullopt}}), R"({"type":"sheet","index":6,"name":null})");
  EXPECT_EQ(json_of(DiffLine{DiffLine::Kind::Removed, "x"}), R"({"kind":"removed","text":"x"})");
  EXPECT_EQ(hex_of(DiffLine{DiffLine::Kind::Removed, "x"}, RecordForm::Array), "92 " + s("removed") + " " + s("x"));

  const std::string delta = R"("delta":{"content":[],"table_changes":[]})";
  expect_json_rows<DocumentRevision>({
      {R"({"revision_id":"r","kind":"comment",)" + delta + "}", "(read)"},
      {R"({"kind":"comment",)" + delta + "}", "missing field `revision_id`"},
      {R"({"revision_id":"r",)" + delta + "}", "missing field `kind`"},
      {R"({"revision_id":"r","kind":"comment"})", "missing field `delta`"},
      {R"({"revision_id":"r","kind":"Insertion",)" + delta + "}",
       "unknown variant `Insertion`, expected one of `insertion`, `deletion`, `format_change`, `comment`"},
      {R"({"revision_id":"r","kind":{"comment":null},)" + delta + "}", "(read)"},
      {R"(["r",null,null,"comment",null])", "invalid length 5, expected struct DocumentRevision with 6 elements"},
      {R"({"revision_id":"r","kind":"comment","delta":{"table_changes":[]}})", "missing field `content`"},
      {R"({"revision_id":"r","kind":"comment","delta":{"content":[],"table_changes":[],"property_changes":null}})",
       "invalid type: null, expected a sequence"},
      {R"({"revision_id":"r","kind":"comment","anchor":{"index":1,"type":"page"},)" + delta + "}", "(read)"},
      {R"({"revision_id":"r","kind":"comment","anchor":{"type":"page"},)" + delta + "}", "missing field `index`"},
      {R"({"revision_id":"r","kind":"comment","anchor":{"type":"sheet","index":1},)" + delta + "}", "(read)"},
      {R"({"revision_id":"r","kind":"comment","anchor":{"index":1},)" + delta + "}", "missing field `type`"},
      {R"({"revision_id":"r","kind":"comment","anchor":{"type":"row"},)" + delta + "}",
       "unknown variant `row`, expected one of `paragraph`, `table_cell`, `page`, `slide`, `sheet`"},
      {R"({"revision_id":"r","kind":"comment","anchor":["table_cell",1,2,3],)" + delta + "}", "(read)"},
      {R"({"revision_id":"r","kind":"comment","anchor":["table_cell",1,2],)" + delta + "}",
       "invalid length 2, expected struct variant RevisionAnchor::TableCell with 3 elements"},
      {R"({"revision_id":"r","kind":"comment","anchor":"page",)" + delta + "}",
       "invalid type: string \"page\", expected internally tagged enum RevisionAnchor"},
  });
  expect_json_rows<DiffLine>({
      {R"({"text":"t","kind":"added"})", "(read)"},
      {R"({"kind":"added"})", "missing field `text`"},
      {R"({"text":"t"})", "missing field `kind`"},
      {R"({"kind":"added","kind":"added","text":"t"})", "duplicate field `kind`"},
      {R"({"kind":{"added":null},"text":"t","other":[1]})", "(read)"},
      {R"({"kind":"added","text":null})", "invalid type: null, expected a string"},
      {R"({"kind":"new","text":"t"})", "unknown variant `new`, expected one of `context`, `added`, `removed`"},
      {R"(["added"])", "invalid length 1, expected adjacently tagged enum DiffLine"},
      {R"(["added","t"])", "(read)"},
      {"5", "invalid type: integer `5`, expected adjacently tagged enum DiffLine"},
  });
  expect_msgpack_rows<DiffLine>({
      {"82 00 03 01 " + s("t"), "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"82 01 " + s("t") + " 00 01", "(read)"},
      {"c4 02 01 02", "invalid type: integer `2`, expected a string"},
      {"c4 01 01", "invalid length 1, expected adjacently tagged enum DiffLine"},
  });
  expect_msgpack_rows<RevisionKind>({{"02", "(read)"}, {"04", "invalid value: integer `4`, expected variant index 0 <= i < 4"}});
  expect_msgpack_rows<RevisionAnchor>({{"c4 01 00", "invalid type: byte array, expected internally tagged enum RevisionAnchor"}});
  expect_msgpack_rows<std::vector<DocumentRevision>>({{"c4 00", "(read)"},
                                                      {"c4 01 05", "invalid type: integer `5`, expected struct DocumentRevision"}});
  EXPECT_EQ(*codec::from_msgpack<RevisionKind>(testing::hex("02")), RevisionKind::FormatChange);
}

TEST(RedactionAndEntityRecords, FormsAndReaderRows) {
  using namespace redaction;
  RedactionReport report{{RedactionFinding{5, 2, PiiCategory{PiiCategory::Kind::Custom, ""}, RedactionStrategy::Hash, ""},
                          RedactionFinding{0, 4, PiiCategory{PiiCategory::Kind::Iban, ""}, RedactionStrategy::Drop, "[X]"}},
                         3};
  EXPECT_EQ(json_of(report),
            R"({"findings":[{"start":5,"end":2,"category":{"custom":""},"strategy":"hash","replacement_token":""},)"
            R"({"start":0,"end":4,"category":"iban","strategy":"drop","replacement_token":"[X]"}],"total_redacted":3})");
  EXPECT_TRUE(testing::round_trips(report));
  EXPECT_TRUE(testing::round_trips(RedactionReport{}));
  EXPECT_EQ(hex_of(PiiCategory{PiiCategory::Kind::Custom, "x"}, RecordForm::Array), "81 " + s("custom") + " " + s("x"));

  const std::string finding = R"("start":0,"end":1,"strategy":"mask","replacement_token":"t")";
  expect_json_rows<RedactionFinding>({
      {R"([0,1,"email","mask","t"])", "(read)"},
      {R"([0,1,"email","mask"])", "invalid length 4, expected struct RedactionFinding with 5 elements"},
      {R"({"start":0,"end":1,"category":"email","strategy":"mask","extra":{}})", "missing field `replacement_token`"},
      {"{" + finding + R"(,"category":"custom"})", "invalid type: unit variant, expected newtype variant"},
      {"{" + finding + R"(,"category":{"custom":"badge"}})", "(read)"},
      {"{" + finding + R"(,"category":{"custom":5}})", "invalid type: integer `5`, expected a string"},
      {"{" + finding + R"(,"category":{"email":1}})", "invalid type: integer `1`, expected unit variant"},
      {"{" + finding + R"(,"category":"Email"})",
       "unknown variant `Email`, expected one of `email`, `phone`, `ssn`, `credit_card`, `postal_code`, `ip_address`, "
       "`iban`, `swift_bic`, `date_of_birth`, `person`, `organization`, `location`, `custom`"},
      {R"({"start":4294967296,"end":1,"category":"email","strategy":"mask","replacement_token":"t"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"start":0,"end":1,"category":"email","strategy":{"hash":null},"replacement_token":"t"})", "(read)"},
      {R"({"start":0,"end":1,"category":"email","strategy":"Hash","replacement_token":"t"})",
       "unknown variant `Hash`, expected one of `mask`, `hash`, `token_replace`, `drop`"},
  });
  expect_msgpack_rows<PiiCategory>({
      {"0b", "(read)"},
      {"0c", "invalid type: unit variant, expected newtype variant"},
      {"0d", "invalid value: integer `13`, expected variant index 0 <= i < 13"},
      {"81 0c " + s("x"), "(read)"},
      {"82 00 c0 01 c0", "invalid length 2, expected map with a single key"},
      {"c3", "invalid type: boolean `true`, expected enum PiiCategory"},
  });
  EXPECT_EQ(*codec::from_msgpack<RedactionStrategy>(testing::hex("02")), RedactionStrategy::TokenReplace);

  using entities::Entity;
  Entity entity{EntityCategory{EntityCategory::Kind::Url, ""}, "x.org", 3, 1, std::nullopt};
  EXPECT_EQ(json_of(entity), R"({"category":"url","text":"x.org","start":3,"end":1})");
  EXPECT_EQ(hex_of(entity, RecordForm::Map).substr(0, 2), "84");
  EXPECT_EQ(hex_of(entity, RecordForm::Array).substr(hex_of(entity, RecordForm::Array).size() - 2), "c0");
  entity.confidence = 0.5f;
  EXPECT_EQ(json_of(entity).substr(json_of(entity).size() - 17), R"("confidence":0.5})");
  EXPECT_TRUE(testing::round_trips(entity));
  entity.confidence = std::numeric_limits<float>::infinity();
  EXPECT_EQ(codec::from_json<Entity>(json_of(entity))->confidence, std::nullopt);
  EXPECT_EQ(codec::from_msgpack<Entity>(*codec::to_msgpack(entity, RecordForm::Array))->confidence, entity.confidence);
  expect_json_rows<Entity>({
      {R"(["person","a",0,1])", "invalid length 4, expected struct Entity with 5 elements"},
      {R"(["person","a",0,1,null])", "(read)"},
      {R"({"category":"person","start":0,"end":1})", "missing field `text`"},
      {R"({"category":{"custom":"product"},"text":"a","start":0,"end":1,"confidence":null})", "(read)"},
  });
  expect_msgpack_rows<EntityCategory>({{"09", "(read)"}, {"0b", "invalid value: integer `11`, expected variant index 0 <= i < 11"}});
}

TEST(PdfRecords, FormsAndReaderRows) {
  using namespace pdf;
  PdfAnnotation highlight;
  highlight.annotation_type = PdfAnnotationType::Highlight;
  highlight.page_number = 3;
  EXPECT_EQ(json_of(highlight), R"({"annotation_type":"highlight","page_number":3})");
  EXPECT_EQ(hex_of(highlight, RecordForm::Array), "9a " + s("highlight") + " c0 03 c0 c0 c0 c0 c0 c0 c0");
  EXPECT_TRUE(testing::round_trips(highlight));
  highlight.quad_points = std::vector<BoundingBox>{};
  highlight.content = "c";
  highlight.marked_text = "m";
  EXPECT_TRUE(testing::round_trips(highlight));
  expect_json_rows<PdfAnnotation>({
      {R"({"page_number":1})", "missing field `annotation_type`"},
      {R"({"annotation_type":"text"})", "missing field `page_number`"},
      {R"({"annotation_type":"StrikeOut","page_number":1})",
       "unknown variant `StrikeOut`, expected one of `text`, `highlight`, `link`, `stamp`, `underline`, `strike_out`, "
       "`squiggly`, `ink`, `square`, `circle`, `polygon`, `poly_line`, `line`, `caret`, `file_attachment`, `sound`, "
       "`movie`, `other`"},
      {R"({"annotation_type":"text","page_number":1,"Author":"x","author":null})", "(read)"},
      {R"({"annotation_type":"text","page_number":1,"color":"a","color":"b"})", "duplicate field `color`"},
      {R"({"annotation_type":"text","page_number":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"annotation_type":"text","page_number":-1})", "invalid value: integer `-1`, expected u32"},
      {R"(["text",null,7,null])", "(read)"},
      {R"(["text",null,7])", "invalid length 3, expected struct PdfAnnotation with 10 elements"},
  });
  expect_msgpack_rows<PdfAnnotationType>({{"10", "(read)"},
                                          {"12", "invalid value: integer `18`, expected variant index 0 <= i < 18"},
                                          {"81 " + s("caret") + " c0", "(read)"}});

  PdfFormField box{"cb", "form.cb", FormFieldType::Checkbox, std::nullopt, "Off", 0, std::nullopt, std::nullopt, 0, std::nullopt};
  EXPECT_EQ(json_of(box), R"({"name":"cb","full_name":"form.cb","field_type":"checkbox","default_value":"Off","flags":0,"max_length":0})");
  EXPECT_TRUE(testing::round_trips(box));
  expect_json_rows<PdfFormField>({
      {R"({"name":"a","full_name":"b","field_type":"text"})", "(read)"},
      {R"({"name":"a","field_type":"text"})", "missing field `full_name`"},
      {R"({"name":"a","full_name":"b","field_type":"combo"})",
       "unknown variant `combo`, expected one of `text`, `checkbox`, `radio`, `choice`, `signature`, `button`, `unknown`"},
      {R"({"name":"a","full_name":"b","field_type":"text","flags":4294967295,"max_length":null})", "(read)"},
      {R"({"name":"a","full_name":"b","field_type":"text","flags":-1})", "invalid value: integer `-1`, expected u32"},
      {R"(["a","b","text"])", "(read)"},
      {R"(["a","b"])", "invalid length 2, expected struct PdfFormField with 10 elements"},
  });
  EXPECT_EQ(codec::from_json<PdfFormField>(R"({"name":"a","full_name":"b","field_type":"text"})")->flags, 0u);
  expect_msgpack_rows<FormFieldType>({{"04", "(read)"}, {"07", "invalid value: integer `7`, expected variant index 0 <= i < 7"}});
}

TEST(SmallAnnotationRecords, FormsAndReaderRows) {
  qr::QrCode code{"payload", std::nullopt, qr::QrBoundingBox{1, 2, 3, 4}};
  EXPECT_EQ(json_of(code), R"({"payload":"payload","bbox":{"x":1,"y":2,"width":3,"height":4}})");
  EXPECT_EQ(hex_of(code, RecordForm::Array), "93 " + s("payload") + " c0 94 01 02 03 04");
  EXPECT_TRUE(testing::round_trips(code));
  expect_json_rows<qr::QrCode>({
      {R"(["p",null])", "invalid length 2, expected struct QrCode with 3 elements"},
      {R"({"payload":"p","confidence":1,"bbox":null})", "(read)"},
      {R"({"payload":"p","bbox":{"x":1,"y":2,"width":3}})", "missing field `height`"},
  });
  expect_msgpack_rows<qr::QrCode>({{"c4 00", "invalid length 0, expected struct QrCode with 3 elements"}});

  classification::PageClassification page{2, {{"invoice", 0.75f}, {"letter", std::nullopt}}};
  EXPECT_EQ(json_of(page), R"({"page_number":2,"labels":[{"label":"invoice","confidence":0.75},{"label":"letter"}]})");
  EXPECT_TRUE(testing::round_trips(page));
  expect_json_rows<classification::PageClassification>({
      {R"({"page_number":1})", "missing field `labels`"},
      {R"({"page_number":1,"labels":[["a"]]})", "invalid length 1, expected struct ClassificationLabel with 2 elements"},
      {R"({"page_number":1,"labels":[["a",null]]})", "(read)"},
  });

  summary::DocumentSummary summary_record{"s", SummaryStrategy::Abstractive, std::nullopt};
  EXPECT_EQ(json_of(summary_record), R"({"text":"s","strategy":"abstractive"})");
  EXPECT_EQ(hex_of(summary_record, RecordForm::Array), "93 " + s("s") + " " + s("abstractive") + " c0");
  expect_json_rows<summary::DocumentSummary>({
      {R"(["s","extractive"])", "invalid length 2, expected struct DocumentSummary with 3 elements"},
      {R"({"text":"s"})", "missing field `strategy`"},
      {R"({"text":"s","strategy":"extractive","token_count":-1})", "invalid value: integer `-1`, expected u32"},
  });

  translation::Translation translated{"de", std::nullopt, "Hallo", std::nullopt};
  EXPECT_EQ(json_of(translated), R"({"target_lang":"de","content":"Hallo"})");
  EXPECT_EQ(hex_of(translated, RecordForm::Array), "94 " + s("de") + " c0 " + s("Hallo") + " c0");
  expect_json_rows<translation::Translation>({
      {R"(["de",null,"x"])", "invalid length 3, expected struct Translation with 4 elements"},
      {R"({"target_lang":"de"})", "missing field `content`"},
  });
}

}  // namespace
}  // namespace zembra::types
