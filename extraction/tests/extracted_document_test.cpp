// The extracted document, its metadata, archive entries, counts and the batch result: written
// forms, reader rules, copies and limits.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/codec_rows.hpp"
#include "support/sample_document.hpp"
#include "zembra/codec/codec.hpp"
#include "zembra/types/document_forms.hpp"
#include "zembra/types/extraction_result.hpp"
#include "zembra/types/extraction_result_json.hpp"

namespace zembra::types {
namespace {

using codec::RecordForm;
using testing::hex;
using testing::json_outcome;
using testing::msgpack_outcome;
using testing::Row;
using testing::to_hex;

std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

const std::string kDefaultMetadataArray = "dc 00 16 " + repeat("c0 ", 20) + "c2 80";

TEST(ExtractedDocumentForms, EveryOptionalFieldNestedThreeDeepRoundTripsInAllForms) {
  const ExtractedDocument document = testing::sample_document(3, 2);
  ASSERT_TRUE(document.children && document.children->at(0).result->children &&
              document.children->at(0).result->children->at(0).result->children);
  ASSERT_TRUE((*document.images)[0].ocr_result->ocr_elements);
  EXPECT_TRUE(testing::round_trips(document));

  // The compiled entry points give the same bytes as the generic codec.
  EXPECT_EQ(*document_to_json(document), *codec::to_json(document));
  const auto array = document_to_msgpack(document, RecordForm::Array);
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(*document_from_msgpack(*array), document);

  // A read document never holds a rendering.
  ExtractedDocument rendered = document;
  rendered.formatted_content = "# rendered";
  const auto back = document_from_json(*document_to_json(rendered));
  ASSERT_TRUE(back.ok());
  EXPECT_FALSE(back->formatted_content.has_value());
}

TEST(ExtractedDocumentForms, AMinimalDocumentWritesItsRequiredFieldsOrEveryPosition) {
  ExtractedDocument document;
  EXPECT_EQ(*codec::to_json(document),
            R"({"content":"","mime_type":"","metadata":{"ocr_used":false},"tables":[],"counts":{"pages":0,"tables":0,"images":0}})");
  const auto map = *codec::to_msgpack(document, RecordForm::Map);
  EXPECT_EQ(map[0], 0x85);
  // 30 positions: the 25 left-out fields as nil, or as [] for the three lists.
  const std::string array = "dc 00 1e a0 a0 " + kDefaultMetadataArray + " c0 90 93 00 00 00 " + repeat("c0 ", 10) +
                            "90 " + repeat("c0 ", 11) + "90 90";
  EXPECT_EQ(to_hex(*codec::to_msgpack(document, RecordForm::Array)), to_hex(hex(array)));

  document.extraction_method = ExtractionMethod::Ocr;
  const std::string json = *codec::to_json(document);
  EXPECT_NE(json.find(R"("metadata":{"ocr_used":false},"extraction_method":"ocr","tables":[])"), std::string::npos);
  EXPECT_EQ((*codec::to_msgpack(document, RecordForm::Map))[0], 0x86);
  EXPECT_TRUE(testing::round_trips(document));
}

TEST(ExtractedDocumentForms, JsonReaderRows) {
  const std::string base = R"("content":"c","mime_type":"m","metadata":{})";
  const Row rows[] = {
      {R"({"content":"c","mime_type":"m","metadata":{},"tables":[]})", "(read)"},
      {R"({"content":"c","mime_type":"m","metadata":{}})", "missing field `tables`"},
      {R"({"mime_type":"m","metadata":{},"tables":[]})", "missing field `content`"},
      {R"({"content":"c","mime_type":"m","metadata":{},"tables":[],"quality_score":null})", "(read)"},
      {R"({"content":"c","foo":{"a":[1,{"b":null}]},"mime_type":"m","metadata":{},"tables":[]})", "(read)"},
      {R"({"content":"c","content":"d","mime_type":"m","metadata":{},"tables":[]})", "duplicate field `content`"},
      {R"({"content":"c","mime_type":"m","metadata":{},"tables":[],"extraction_method":"OCR"})",
       "unknown variant `OCR`, expected one of `native`, `ocr`, `mixed`"},
      {R"({"content":"c","mime_type":"m","metadata":{},"tables":[],"counts":{"pages":1,"tables":2}})",
       "missing field `images`"},
      {R"({"content":"c","mime_type":"m","metadata":{},"tables":[],"children":[{"path":"p","mime_type":"m"}]})",
       "missing field `result`"},
      {R"("text")", "invalid type: string \"text\", expected struct ExtractedDocument"},
      // The array form: positions 0 to 10 are needed; 3 and 5 default on the way.
      {R"(["c","m",{},null,[],[0,0,0],null,null,null,null,null])", "(read)"},
      {R"(["c","m",{},null,[],null,null,null,null,null,null])", "invalid type: null, expected struct DocumentCounts"},
      {R"(["c","m",{},null,[],[0,0,0]])", "invalid length 6, expected struct ExtractedDocument with 30 elements"},
      {R"(["c","m",{}])", "invalid length 4, expected struct ExtractedDocument with 30 elements"},
  };
  for (const Row& row : rows) EXPECT_EQ(json_outcome<ExtractedDocument>(row.input), row.outcome) << row.input;

  const auto read = codec::from_json<ExtractedDocument>(R"({"content":"c","mime_type":"m","metadata":{},"tables":[],"quality_score":null})");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->counts, (DocumentCounts{0, 0, 0}));
  EXPECT_FALSE(read->quality_score.has_value());
  EXPECT_TRUE(read->processing_warnings.empty());
  (void)base;
}

TEST(ExtractedDocumentForms, MsgpackReaderRows) {
  // {0: "c", "mime_type": "m", "metadata": {}, "tables": [], 30: [1], "extraction_method": X}
  const std::string head = "86 00 a1 63 a9 6d 69 6d 65 5f 74 79 70 65 a1 6d a8 6d 65 74 61 64 61 74 61 80 "
                           "a6 74 61 62 6c 65 73 90 1e 91 01 b1 65 78 74 72 61 63 74 69 6f 6e 5f 6d 65 74 68 6f 64 ";
  const std::pair<std::string, std::string> rows[] = {
      {head + "01", "(read)"},
      {head + "03", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {head + "a3 4f 43 52", "unknown variant `OCR`, expected one of `native`, `ocr`, `mixed`"},
      {head + "81 a3 6f 63 72 c0", "(read)"},
      {head + "82 a3 6f 63 72 c0 a5 6d 69 78 65 64 c0", "invalid length 2, expected map with a single key"},
      {head + "c3", "invalid type: boolean `true`, expected enum ExtractionMethod"},
      // A boolean key cannot name a field.
      {"81 c3 a0", "invalid type: boolean `true`, expected field identifier"},
  };
  for (const auto& [input, outcome] : rows) EXPECT_EQ(msgpack_outcome<ExtractedDocument>(input), outcome) << input;
  const auto read = codec::from_msgpack<ExtractedDocument>(hex(head + "01"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->content, "c");
  EXPECT_EQ(read->extraction_method, ExtractionMethod::Ocr);

  // A bin where a list of documents stands is a list of small integers.
  EXPECT_EQ(msgpack_outcome<std::vector<ExtractedDocument>>("c4 02 05 06"),
            "invalid type: integer `5`, expected struct ExtractedDocument");
  // An array form of exactly eleven positions; the nested metadata may be a short array too.
  const std::string eleven = "9b a1 63 a1 6d dc 00 14 " + repeat("c0 ", 20) + "c0 90 93 00 00 00 c0 c0 c0 c0 c0";
  EXPECT_EQ(msgpack_outcome<ExtractedDocument>(eleven), "(read)");
  EXPECT_EQ(msgpack_outcome<ExtractedDocument>("96 a1 63 a1 6d 80 c0 90 93 00 00 00"),
            "invalid length 6, expected struct ExtractedDocument with 30 elements");
}

TEST(MetadataForms, DefaultRecordGoldenFormsAndReaderRows) {
  const Metadata defaults;
  EXPECT_EQ(*codec::to_json(defaults), R"({"ocr_used":false})");
  EXPECT_EQ(to_hex(*codec::to_msgpack(defaults, RecordForm::Map)), "81 a8 6f 63 72 5f 75 73 65 64 c2");
  EXPECT_EQ(to_hex(*codec::to_msgpack(defaults, RecordForm::Array)), to_hex(hex(kDefaultMetadataArray)));

  const Row json_rows[] = {
      {"{}", "(read)"},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])", "(read)"},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "invalid length 19, expected struct Metadata with 22 elements"},
      {R"({"additional":null})", "invalid type: null, expected a map"},
      {R"({"additional":{}})", "(read)"},
      {R"({"ocr_used":null})", "invalid type: null, expected a boolean"},
      {R"({"title":"a","title":"b"})", "duplicate field `title`"},
      {R"({"pages":{"total_count":1}})", "missing field `unit_type`"},
      {R"({"pages":{"total_count":1,"unit_type":"Slide"}})",
       "unknown variant `Slide`, expected one of `page`, `slide`, `sheet`"},
      {R"({"error":{"error_type":"io"}})", "missing field `message`"},
      {R"({"error":["io"]})", "invalid length 1, expected struct ErrorMetadata with 2 elements"},
  };
  for (const Row& row : json_rows) EXPECT_EQ(json_outcome<Metadata>(row.input), row.outcome) << row.input;
  EXPECT_EQ(*codec::from_json<Metadata>("{}"), defaults);

  const Row msgpack_rows[] = {
      {"dc 00 14 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0", "(read)"},
      {"dc 00 15 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c3", "(read)"},
      {"dc 00 17 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c2 80 c0",
       "invalid length 23, expected struct Metadata with 22 elements"},
      {"dc 00 15 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0 c0",
       "invalid type: unit value, expected a boolean"},
      {"c4 00", "invalid length 0, expected struct Metadata with 22 elements"},
      {"c4 01 05", "invalid type: integer `5`, expected a string"},
      {"81 d0 ff c3", "invalid type: integer `-1`, expected field identifier"},
      // Key 20 names "ocr_used".
      {"81 14 c3", "(read)"},
  };
  for (const Row& row : msgpack_rows) EXPECT_EQ(msgpack_outcome<Metadata>(row.input), row.outcome) << row.input;
  EXPECT_TRUE(codec::from_msgpack<Metadata>(hex("81 14 c3"))->ocr_used);

  const Metadata full = testing::sample_metadata(0);
  EXPECT_TRUE(testing::round_trips(full));
  // Additional entries keep their insertion order.
  const std::string json = *codec::to_json(full);
  EXPECT_TRUE(json.ends_with(R"("ocr_used":true,"additional":{"zeta":18446744073709551615,"alpha":-7}})")) << json;
}

TEST(ExtractedDocumentCopies, ShareImageBytesAndPageTablesAndCopyEverythingElse) {
  auto source = std::make_unique<ExtractedDocument>(testing::sample_document(3));
  ExtractedDocument copy = *source;
  EXPECT_EQ(copy, *source);
  EXPECT_TRUE((*copy.images)[0].data.shares_with((*source->images)[0].data));
  EXPECT_EQ((*copy.pages)[0].tables[0].get(), (*source->pages)[0].tables[0].get());
  // Nested documents are copies: changing one level of the copy leaves the source as it was.
  ExtractedDocument& nested = *(*(*copy.children)[0].result->children)[0].result;
  nested.content = "changed";
  (*nested.images)[0].ocr_result->content = "changed too";
  EXPECT_NE((*(*source->children)[0].result->children)[0].result->content, "changed");
  EXPECT_NE((*(*(*source->children)[0].result->children)[0].result->images)[0].ocr_result->content, "changed too");
  source->metadata.additional.insert_or_assign("zeta", codec::JsonValue("replaced"));
  EXPECT_EQ(*copy.metadata.additional.find("zeta")->as_unsigned(), 18446744073709551615u);
  // Dropping the source leaves the copy's shared parts intact.
  const std::vector<std::uint8_t> bytes((*copy.images)[1].data.begin(), (*copy.images)[1].data.end());
  source.reset();
  EXPECT_EQ(bytes.size(), 65u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), (*copy.images)[1].data.begin()));
  EXPECT_EQ((*copy.pages)[0].tables[0]->table_id, "t0");
}

TEST(ExtractedDocumentLimits, DeepAndTruncatedInputsFailCleanly) {
  const std::size_t depth = 1000000;
  // A skipped unrecognised key holding a million nested arrays, in each form.
  std::vector<std::uint8_t> deep = hex("82 a3 66 6f 6f");
  deep.insert(deep.end(), depth, 0x91);
  deep.push_back(0xC0);
  const auto from_msgpack = codec::from_msgpack<ExtractedDocument>(deep);
  ASSERT_FALSE(from_msgpack.ok());
  EXPECT_EQ(codec::codec_error_kind(from_msgpack.error()), codec::CodecErrorKind::DepthLimit) << from_msgpack.error().message();
  const std::string deep_json = R"({"structured_output":)" + std::string(depth, '[');
  const auto from_json = codec::from_json<ExtractedDocument>(deep_json);
  ASSERT_FALSE(from_json.ok());
  EXPECT_EQ(codec::codec_error_kind(from_json.error()), codec::CodecErrorKind::DepthLimit) << from_json.error().message();
  // Deep inside a tagged union, which is buffered first.
  std::vector<std::uint8_t> deep_union = hex("81 a8 67 65 6f 6d 65 74 72 79 82 a4 74 79 70 65 00 a1 78");
  deep_union.insert(deep_union.end(), depth, 0x91);
  const auto from_union = codec::from_msgpack<OcrElement>(deep_union);
  ASSERT_FALSE(from_union.ok());
  EXPECT_EQ(codec::codec_error_kind(from_union.error()), codec::CodecErrorKind::DepthLimit);

  // 1023 levels read inside a carried value; 1024 fail. JSON: 127 and 128.
  const auto nested_msgpack = [](std::size_t levels) {
    std::vector<std::uint8_t> bytes = hex("81 b1 73 74 72 75 63 74 75 72 65 64 5f 6f 75 74 70 75 74");  // inside a map: 1 level
    bytes.insert(bytes.end(), levels - 2, 0x91);
    bytes.push_back(0x90);
    return bytes;
  };
  const std::string structured_key = R"("structured_output":)";
  const auto nested_json = [&](std::size_t levels) {
    return "{" + structured_key + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  // The document's own map is the first level; a document without its required keys then fails
  // with the missing-field error, which shows the value itself was read.
  EXPECT_EQ(msgpack_outcome<ExtractedDocument>(to_hex(nested_msgpack(1023))), "missing field `content`");
  EXPECT_EQ(codec::codec_error_kind(codec::from_msgpack<ExtractedDocument>(nested_msgpack(1024)).error()),
            codec::CodecErrorKind::DepthLimit);
  EXPECT_EQ(json_outcome<ExtractedDocument>(nested_json(127)), "missing field `content`");
  EXPECT_EQ(codec::codec_error_kind(codec::from_json<ExtractedDocument>(nested_json(128)).error()),
            codec::CodecErrorKind::DepthLimit);

  // Announced lengths of 4 GiB with a few bytes behind them.
  const char* truncated[] = {
      "85 a7 63 6f 6e 74 65 6e 74 db ff ff ff ff 61",                             // content
      "85 a6 74 61 62 6c 65 73 dd ff ff ff ff 90",                                // tables
      "81 a6 69 6d 61 67 65 73 91 81 a4 64 61 74 61 c6 ff ff ff ff 00",           // an image's bytes
      "dd ff ff ff ff a1 63",                                                     // the array form
  };
  for (const char* bytes : truncated)
    EXPECT_EQ(msgpack_outcome<ExtractedDocument>(bytes), "unexpected end of input") << bytes;
}

TEST(ExtractionResultForms, SingleResultWritesResultsAndSummaryAndReadsBack) {
  ExtractedDocument document;
  document.content = "x";
  const ExtractionResult single = ExtractionResult::single(document);
  EXPECT_EQ(*extraction_result_to_json(single),
            R"({"results":[{"content":"x","mime_type":"","metadata":{"ocr_used":false},"tables":[],"counts":{"pages":0,"tables":0,"images":0}}],)"
            R"("summary":{"inputs":1,"results":1,"errors":0,"remote_urls":0,"pages_crawled":0,"documents_downloaded":0}})");
  EXPECT_EQ(*extraction_result_from_json(*extraction_result_to_json(single)), single);

  ExtractionResult failed;
  failed.errors.push_back({3, 1099, "other", "input 3", "boom"});
  failed.summary.inputs = 4;
  failed.summary.errors = 1;
  const std::string json = *extraction_result_to_json(failed);
  EXPECT_TRUE(json.starts_with(R"({"results":[],"errors":[{"index":3,"code":1099,"error_type":"other","source":"input 3","message":"boom"}])")) << json;

  ExtractionResult full = ExtractionResult::single(testing::sample_document(2));
  full.errors = failed.errors;
  full.crawl_final_urls = {"file:///a"};
  full.crawl_redirect_count = 2;
  full.crawl_unique_normalized_urls = {"file:///b"};
  EXPECT_TRUE(testing::round_trips(full));

  const Row rows[] = {
      {R"({"results":[]})", "missing field `summary`"},
      {R"({"summary":{"inputs":0,"results":0,"errors":0,"remote_urls":0,"pages_crawled":0,"documents_downloaded":0}})",
       "missing field `results`"},
      {R"({"results":[],"summary":{"inputs":0,"results":0,"errors":0,"remote_urls":0,"pages_crawled":0}})",
       "missing field `documents_downloaded`"},
      {R"({"results":[],"summary":[0,0,0,0,0,0]})", "(read)"},
      {R"({"results":[],"summary":[0,0,0,0,0]})", "invalid length 5, expected struct ExtractionSummary with 6 elements"},
      {R"({"results":[],"summary":[0,0,0,0,0,0],"errors":[[1,2,"io","s"]]})",
       "invalid length 4, expected struct ExtractionErrorItem with 5 elements"},
      {R"([[],[],[0,0,0,0,0,0],[],0])", "invalid length 5, expected struct ExtractionResult with 6 elements"},
  };
  for (const Row& row : rows) EXPECT_EQ(json_outcome<ExtractionResult>(row.input), row.outcome) << row.input;
}

}  // namespace
}  // namespace zembra::types
