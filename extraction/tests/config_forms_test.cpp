// The written forms of the configuration and its settings records.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/hex.hpp"
#include "zembra/codec/codec.hpp"
#include "zembra/core/config/extraction_config.hpp"

namespace zembra::core::config {
namespace {

using codec::RecordForm;
using testing::to_hex;

template <class T>
void expect_forms(const T& value, std::string_view json, std::string_view positional_hex) {
  const auto written_json = codec::to_json(value);
  ASSERT_TRUE(written_json.ok()) << written_json.error().to_string();
  EXPECT_EQ(*written_json, json);
  const auto written = codec::to_msgpack(value, RecordForm::Array);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(to_hex(*written), to_hex(testing::hex(positional_hex)));
}

std::string read_golden(const std::string& name) {
  const char* root = std::getenv("ZEMBRA_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : "extraction") + "/tests/golden/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

llm::LlmConfig model(std::string name) {
  llm::LlmConfig config;
  config.model = std::move(name);
  return config;
}

TEST(ExtractionConfigForms, DefaultJsonIsTheGoldenText) {
  const std::string golden = read_golden("default_extraction_config.json");
  ASSERT_FALSE(golden.empty());
  const auto json = serialize_json(ExtractionConfig{});
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(*json, golden);

  // 34 positions: every field but the left-out ones, in an array 16 header.
  std::vector<std::uint8_t> bytes;
  codec::MsgpackWriter writer(bytes, RecordForm::Array);
  ASSERT_TRUE(serialize_msgpack(ExtractionConfig{}, writer).ok());
  EXPECT_EQ(to_hex(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6)), "dc 00 22 c3 c3 c0");
}

TEST(ExtractionConfigForms, LeftOutFieldsAppearOnlyWhenPresent) {
  ExtractionConfig config;
  config.force_ocr_pages = std::vector<std::uint32_t>{};
  config.qr_codes = false;
  const std::string json = *serialize_json(config);
  EXPECT_NE(json.find(R"("ocr_strategy":{"mode":"auto"},"force_ocr_pages":[],"disable_ocr":false)"), std::string::npos);
  EXPECT_TRUE(json.ends_with(R"("max_archive_depth":3,"qr_codes":false})")) << json;
  std::vector<std::uint8_t> bytes;
  codec::MsgpackWriter writer(bytes, RecordForm::Array);
  ASSERT_TRUE(serialize_msgpack(config, writer).ok());
  EXPECT_EQ(to_hex(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3)), "dc 00 24");
  EXPECT_EQ(bytes.back(), 0xC2);

  // The token and the source name are never written.
  ExtractionConfig with_token;
  with_token.cancel_token = CancellationToken();
  with_token.source_name = "file.docx";
  EXPECT_EQ(*serialize_json(with_token), *serialize_json(ExtractionConfig{}));
}

TEST(ExtractionConfigForms, PathsThatAreNotUtf8CannotBeWritten) {
  ExtractionConfig config;
  HtmlOutputConfig html;
  html.css_file = std::filesystem::path("styles/\xFF.css");
  config.html_output = html;
  const auto json = serialize_json(config);
  ASSERT_FALSE(json.ok());
  EXPECT_EQ(json.error().message(), "path contains invalid UTF-8 characters");

  ExtractionConfig with_ocr;
  OcrConfig ocr;
  ocr.tessdata_path = std::filesystem::path("/data/\xC3");
  with_ocr.ocr = ocr;
  std::vector<std::uint8_t> bytes;
  codec::MsgpackWriter writer(bytes, RecordForm::Array);
  const Status status = serialize_msgpack(with_ocr, writer);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "path contains invalid UTF-8 characters");
}

TEST(SettingsRecordForms, LanguageModelRecords) {
  llm::LlmConfig retries = model("llm");
  retries.max_retries = 3;
  expect_forms(retries, R"({"model":"llm","max_retries":3})", "92 a3 6c 6c 6d 03");
  expect_forms(model("llm"), R"({"model":"llm"})", "91 a3 6c 6c 6d");

  llm::LlmConfig sampling = model("m");
  sampling.temperature = 1.0;
  sampling.seed = -5;
  sampling.stop = std::vector<std::string>{};
  expect_forms(sampling, R"({"model":"m","temperature":1.0,"stop":[],"seed":-5})",
               "94 a1 6d cb 3f f0 00 00 00 00 00 00 90 fb");
  llm::LlmConfig not_a_number = model("m");
  not_a_number.top_p = std::nan("");
  EXPECT_EQ(*codec::to_json(not_a_number), R"({"model":"m","top_p":null})");

  llm::LlmRateLimitConfig rpm, tpm;
  rpm.rpm = 60;
  tpm.tpm = 60;
  expect_forms(rpm, R"({"rpm":60})", "91 3c");
  expect_forms(tpm, R"({"tpm":60})", "91 3c");

  llm::CredentialProviderConfig adc{llm::CredentialProviderConfig::VertexAdc{}};
  expect_forms(adc, R"({"type":"vertex_adc"})", "91 aa 76 65 72 74 65 78 5f 61 64 63");
  llm::CredentialProviderConfig azure{llm::CredentialProviderConfig::AzureAd{"t", "c", "s", std::nullopt}};
  expect_forms(azure, R"({"type":"azure_ad","tenant_id":"t","client_id":"c","client_secret":"s"})",
               "94 a8 61 7a 75 72 65 5f 61 64 a1 74 a1 63 a1 73");

  llm::LlmConfig nested = model("m");
  nested.cache = llm::LlmCacheConfig{};
  nested.providers = std::vector<llm::LlmProviderConfig>{{"p", "u", std::nullopt, {}}};
  nested.headers = llm::TextMap{{"x-b", "2"}, {"x-a", "1"}};
  nested.extra_body = codec::JsonValue(codec::JsonValue::Object{{"z", codec::JsonValue(nullptr)}, {"a", 1}});
  expect_forms(nested,
               R"({"model":"m","extra_body":{"z":null,"a":1},"headers":{"x-b":"2","x-a":"1"},)"
               R"("providers":[{"name":"p","base_url":"u","model_prefixes":[]}],"cache":{}})",
               "95 a1 6d 82 a1 7a c0 a1 61 01 82 a3 78 2d 62 a1 32 a3 78 2d 61 a1 31 "
               "91 93 a1 70 a1 75 90 90");

  llm::StructuredExtractionConfig structured;
  structured.schema = codec::JsonValue(codec::JsonValue::Object{});
  structured.schema_name = "schema";
  structured.strict = true;
  structured.llm = model("llm");
  expect_forms(structured, R"({"schema":{},"schema_name":"schema","strict":true,"llm":{"model":"llm"}})",
               "94 80 a6 73 63 68 65 6d 61 c3 91 a3 6c 6c 6d");
  structured.prompt = "p";
  expect_forms(structured, R"({"schema":{},"schema_name":"schema","strict":true,"prompt":"p","llm":{"model":"llm"}})",
               "95 80 a6 73 63 68 65 6d 61 c3 a1 70 91 a3 6c 6c 6d");
}

TEST(SettingsRecordForms, EmbeddingAndChunkingRecords) {
  late_interaction::LateInteractionConfig late;
  late.model.choice = LocalModelType::Custom{"model", std::nullopt, {}, std::nullopt};
  late.batch_size = 32;
  late.max_length = 512;
  late.query_max_length = 32;
  expect_forms(late,
               R"({"model":{"type":"custom","model_id":"model"},"batch_size":32,"max_length":512,)"
               R"("query_max_length":32,"show_download_progress":false})",
               "95 92 a6 63 75 73 74 6f 6d a5 6d 6f 64 65 6c 20 cd 02 00 20 c2");

  LocalModelType custom{LocalModelType::Custom{"m", std::nullopt, {"f"}, -1}};
  expect_forms(custom, R"({"type":"custom","model_id":"m","additional_files":["f"],"max_length":-1})",
               "94 a6 63 75 73 74 6f 6d a1 6d 91 a1 66 ff");

  ChunkingConfig chunking;
  chunking.max_chars = 1000;
  chunking.max_overlap = 200;
  chunking.trim = true;
  expect_forms(chunking,
               R"({"max_chars":1000,"max_overlap":200,"trim":true,"chunker_type":"text",)"
               R"("sizing":{"type":"characters"},"prepend_heading_context":false,"table_chunking":"split",)"
               R"("breadcrumb_target":"content"})",
               "98 cd 03 e8 cc c8 c3 a4 74 65 78 74 91 aa 63 68 61 72 61 63 74 65 72 73 c2 a5 73 70 6c 69 74 "
               "a7 63 6f 6e 74 65 6e 74");
  chunking.topic_threshold = 0.5f;
  EXPECT_NE(codec::to_json(chunking)->find(R"("topic_threshold":0.5,)"), std::string::npos);
  EXPECT_NE(to_hex(*codec::to_msgpack(chunking, RecordForm::Array)).find("c2 ca 3f 00 00 00 a5"), std::string::npos);

  EmbeddingConfig embedding;
  embedding.model.choice = EmbeddingModelType::Llm{model("e")};
  embedding.batch_size = 8;
  expect_forms(embedding,
               R"({"model":{"type":"llm","llm":{"model":"e"}},"normalize":false,"batch_size":8,)"
               R"("show_download_progress":false})",
               "94 92 a3 6c 6c 6d 91 a1 65 c2 08 c2");

  expect_forms(PostProcessorConfig{}, R"({"enabled":true,"enabled_processors":null,"disabled_processors":null})",
               "93 c3 c0 c0");
}

TEST(SettingsRecordForms, OcrRecords) {
  OcrConfig ocr;
  ocr.enabled = true;
  ocr.backend = "tesseract";
  ocr.language = {"eng"};
  ocr.tessdata = {{"eng", "bytes"}};  // memory only
  expect_forms(ocr,
               R"({"enabled":true,"backend":"tesseract","language":["eng"],"tesseract_config":null,)"
               R"("output_format":null,"auto_rotate":false,"vlm_fallback":{"mode":"disabled"}})",
               "97 c3 a9 74 65 73 73 65 72 61 63 74 91 a3 65 6e 67 c0 c0 c2 91 a8 64 69 73 61 62 6c 65 64");

  // The same free-form value under two keys: different JSON, the same positional bytes.
  OcrConfig paddle = ocr, options = ocr;
  paddle.paddle_ocr_config = codec::JsonValue(true);
  options.backend_options = codec::JsonValue(true);
  EXPECT_NE(*codec::to_json(paddle), *codec::to_json(options));
  EXPECT_EQ(*codec::to_msgpack(paddle, RecordForm::Array), *codec::to_msgpack(options, RecordForm::Array));

  OcrPipelineStage stage;
  stage.backend = "b";
  stage.priority = 300;
  expect_forms(stage, R"({"backend":"b","priority":300})", "92 a1 62 cd 01 2c");

  VlmFallbackPolicy low{VlmFallbackPolicy::OnLowQuality{1.0}};
  expect_forms(low, R"({"mode":"on_low_quality","quality_threshold":1.0})",
               "92 ae 6f 6e 5f 6c 6f 77 5f 71 75 61 6c 69 74 79 cb 3f f0 00 00 00 00 00 00");
  expect_forms(OcrStrategy{OcrStrategy::ScannedPages{0.8}}, R"({"mode":"scanned_pages","min_confidence":0.8})",
               "92 ad 73 63 61 6e 6e 65 64 5f 70 61 67 65 73 cb 3f e9 99 99 99 99 99 9a");

  // A result-record family setting: its array form keeps every position, nil for the absent one.
  types::TesseractConfig tesseract;
  tesseract.psm = -1;
  const std::string json = *codec::to_json(tesseract);
  EXPECT_EQ(std::count(json.begin(), json.end(), ':'), 20);
  EXPECT_EQ(json.find("preprocessing"), std::string::npos);
  EXPECT_TRUE(json.starts_with(R"({"language":[],"psm":-1,)")) << json;
  const std::string positional = to_hex(*codec::to_msgpack(tesseract, RecordForm::Array));
  EXPECT_TRUE(positional.starts_with("dc 00 15 90 ff a0 00 cb 00 00 00 00 00 00 00 00 c0 c2")) << positional;
  EXPECT_TRUE(to_hex(*codec::to_msgpack(tesseract, RecordForm::Map)).starts_with("de 00 14"));
}

TEST(SettingsRecordForms, FeatureRecords) {
  expect_forms(ContentFilterConfig{true, true, true, true, true},
               R"({"include_headers":true,"include_footers":true,"include_footnotes":true,)"
               R"("strip_repeating_text":true,"include_watermarks":true})",
               "95 c3 c3 c3 c3 c3");
  HtmlOutputConfig html;
  html.theme = HtmlTheme::Dark;
  html.class_prefix = "doc-";
  html.embed_css = true;
  expect_forms(html, R"({"css":null,"css_file":null,"theme":"dark","class_prefix":"doc-","embed_css":true})",
               "95 c0 c0 a4 64 61 72 6b a4 64 6f 63 2d c3");
  expect_forms(EmailConfig{}, R"({"msg_fallback_codepage":null})", "91 c0");
  CaptioningConfig captioning{model("c"), std::nullopt, 4096};
  expect_forms(captioning, R"({"llm":{"model":"c"},"min_image_area":4096})", "92 91 a1 63 cd 10 00");
  expect_forms(OutputFormat::custom("json"), R"("json")", "a4 6a 73 6f 6e");
  expect_forms(OutputFormat(OutputFormat::Kind::Json), R"("json")", "a4 6a 73 6f 6e");
  expect_forms(OutputFormat::custom("slides"), R"("slides")", "a6 73 6c 69 64 65 73");

  RedactionConfig redaction;
  expect_forms(redaction,
               R"({"categories":[],"strategy":"mask","preserve_offsets":false,"custom_terms":[],"custom_patterns":[]})",
               "95 90 a4 6d 61 73 6b c2 90 90");
  redaction.ner = NerConfig{};
  redaction.categories.insert(types::PiiCategory{types::PiiCategory::Kind::CreditCard, {}});
  redaction.categories.insert(types::PiiCategory::custom("badge"));
  redaction.categories.insert(types::PiiCategory{types::PiiCategory::Kind::CreditCard, {}});
  expect_forms(redaction,
               R"({"categories":["credit_card",{"custom":"badge"}],"strategy":"mask",)"
               R"("ner":{"backend":"onnx","categories":[],"custom_labels":[]},"preserve_offsets":false,)"
               R"("custom_terms":[],"custom_patterns":[]})",
               "96 92 ab 63 72 65 64 69 74 5f 63 61 72 64 81 a6 63 75 73 74 6f 6d a5 62 61 64 67 65 "
               "a4 6d 61 73 6b 93 a4 6f 6e 6e 78 90 90 c2 90 90");
  EXPECT_EQ(*codec::to_msgpack(RedactionTerm{"l", "v", true}, RecordForm::Array),
            *codec::to_msgpack(RedactionPattern{"l", "v", true}, RecordForm::Array));

  ImageExtractionConfig images;
  images.output_format.choice = ImageOutputFormat::Jpeg{85};
  const std::string image_json = *codec::to_json(images);
  EXPECT_NE(image_json.find(R"("max_images_per_page":null,)"), std::string::npos);
  EXPECT_NE(image_json.find(R"("output_format":{"type":"jpeg","quality":85},)"), std::string::npos);
  const auto image_bytes = *codec::to_msgpack(images, RecordForm::Array);
  EXPECT_EQ(image_bytes[0], 0x9F);  // 15 positions
  EXPECT_EQ(image_bytes[8], 0xC0);  // the 8th value, after seven one-byte ones
  expect_forms(ImageOutputFormat{}, R"({"type":"native"})", "91 a6 6e 61 74 69 76 65");

  expect_forms(UrlExtractionConfig{},
               R"({"mode":"auto","document_url_pattern":null,"max_document_urls_per_result":100,)"
               R"("max_total_urls":1000,"allow_local_file_inputs":true,"allow_file_uris":true})",
               "96 a4 61 75 74 6f c0 64 cd 03 e8 c3 c3");
  expect_forms(PageConfig{}, R"({"extract_pages":false,"insert_page_markers":false,"marker_format":"\n\n<!-- PAGE {page_num} -->\n\n"})",
               "93 c2 c2 bc 0a 0a 3c 21 2d 2d 20 50 41 47 45 20 7b 70 61 67 65 5f 6e 75 6d 7d 20 2d 2d 3e 0a 0a");
  expect_forms(ConcurrencyConfig{}, R"({"max_threads":null})", "91 c0");
  extractors::security::SecurityLimits limits;
  expect_forms(limits,
               R"({"max_archive_size":524288000,"max_compression_ratio":100,"max_files_in_archive":10000,)"
               R"("max_nesting_depth":1024,"max_entity_length":1048576,"max_content_size":104857600,)"
               R"("max_iterations":10000000,"max_xml_depth":1024,"max_table_cells":100000,"max_pages":null})",
               "9a ce 1f 40 00 00 64 cd 27 10 cd 04 00 ce 00 10 00 00 ce 06 40 00 00 ce 00 98 96 80 cd 04 00 "
               "ce 00 01 86 a0 c0");
}

}  // namespace
}  // namespace zembra::core::config
