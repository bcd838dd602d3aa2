// Writes the JSON and positional MessagePack forms of two configurations into a folder, for the
// check with python3-msgpack (config_forms_check.py): the default configuration, and one with every
// optional record present and every kind of value in it.
//
//   zembra_write_config_forms <folder>   writes default.json, default.msgpack, full.json, full.msgpack

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "zembra/codec/codec.hpp"
#include "zembra/core/config/extraction_config.hpp"

using namespace zembra;
using namespace zembra::core::config;
using codec::JsonValue;

namespace {

llm::LlmConfig full_llm(const std::string& model) {
  llm::LlmConfig config;
  config.model = model;
  config.api_key = "sk-test";
  config.base_url = "https://llm.example/v1";
  config.timeout_secs = 30;
  config.max_retries = 300;
  config.temperature = 1.0;
  config.max_tokens = 70000;
  config.top_p = 0.9;
  config.stop = std::vector<std::string>{"END", ""};
  config.seed = -40000;
  config.presence_penalty = -0.5;
  config.frequency_penalty = 1e-9;
  config.reasoning_effort = "high";
  config.extra_body = JsonValue(JsonValue::Object{
      {"zeta", JsonValue(JsonValue::Array{JsonValue(nullptr), JsonValue(true), JsonValue(-3), JsonValue(2.5)})},
      {"alpha", JsonValue(JsonValue::Object{{"nested", JsonValue("x")}})},
      {"big", JsonValue(std::uint64_t{18446744073709551615u})}});
  config.load_env = false;
  config.headers = llm::TextMap{{"X-Second", "2"}, {"X-First", "1"}};
  config.providers = std::vector<llm::LlmProviderConfig>{{"p1", "https://p1", "Bearer", {"gpt-", "o1"}},
                                                         {"p2", "https://p2", std::nullopt, {}}};
  config.cache = llm::LlmCacheConfig{100, std::nullopt, "memory", llm::TextMap{{"dir", "/tmp"}}};
  config.budget = llm::LlmBudgetConfig{12.5, utils::InsertionOrderedMap<std::string, double>{{"m", 1.0}}, "hard"};
  config.rate_limit = llm::LlmRateLimitConfig{std::nullopt, 100000, 60};
  config.cost_tracking = true;
  config.tracing = false;
  config.cooldown_secs = 5;
  config.health_check_secs = 0;
  config.bedrock = llm::BedrockConfig{"eu-west-1", std::nullopt, "AKIA", "secret", std::nullopt};
  config.credential_provider =
      llm::CredentialProviderConfig{llm::CredentialProviderConfig::BedrockWebIdentity{"arn", "/token", std::nullopt, "us"}};
  config.max_concurrency = 4;
  return config;
}

llm::LlmConfig small_llm(const std::string& model) {
  llm::LlmConfig config;
  config.model = model;
  config.credential_provider = llm::CredentialProviderConfig{llm::CredentialProviderConfig::VertexAdc{}};
  return config;
}

ExtractionConfig full_config() {
  ExtractionConfig config;
  config.use_cache = false;
  OcrConfig ocr;
  ocr.enabled = true;
  ocr.backend = "tesseract";
  ocr.language = {"eng", "deu"};
  types::TesseractConfig tesseract;
  tesseract.language = {"eng"};
  tesseract.psm = -3;
  tesseract.output_format = "text";
  tesseract.oem = 1;
  tesseract.min_confidence = 0.1;
  tesseract.preprocessing = types::ImagePreprocessingConfig{300, true, false, true, false, "otsu", false};
  tesseract.table_column_threshold = 50;
  tesseract.tessedit_char_whitelist = "abc\"\\\n";
  tesseract.thresholding_method = true;
  ocr.tesseract_config = tesseract;
  ocr.output_format = OutputFormat(OutputFormat::Kind::Markdown);
  ocr.paddle_ocr_config = JsonValue(JsonValue::Object{{"det", JsonValue(true)}});
  ocr.backend_options = JsonValue(JsonValue::Array{JsonValue(1.5e300), JsonValue("é")});
  ocr.element_config = types::OcrElementConfig{true, types::OcrElementLevel::Word, 0.25, false};
  OcrQualityThresholds thresholds;
  thresholds.min_total_non_whitespace = 64;
  thresholds.min_alnum_ratio = 0.3;
  thresholds.enable_provenance_ocr_routing = true;
  thresholds.min_provenance_fallback_ratio = 0.75;
  ocr.quality_thresholds = thresholds;
  OcrPipelineStage stage;
  stage.backend = "paddle";
  stage.priority = 65536;
  stage.language = std::vector<std::string>{"chi_sim"};
  stage.tesseract_config = types::TesseractConfig{};
  stage.vlm_config = small_llm("vision");
  OcrPipelineStage plain_stage;
  plain_stage.backend = "tesseract";
  plain_stage.priority = 1;
  ocr.pipeline = OcrPipelineConfig{{stage, plain_stage}, thresholds};
  ocr.auto_rotate = true;
  ocr.vlm_fallback.choice = VlmFallbackPolicy::OnLowQuality{0.6};
  ocr.vlm_config = full_llm("vision-full");
  ocr.vlm_prompt = "Read the page";
  ocr.tessdata_path = std::filesystem::path("/usr/share/tessdata");
  ocr.tessdata = {{"eng", "data"}};
  config.ocr = ocr;
  config.force_ocr = true;
  config.ocr_strategy.choice = OcrStrategy::ScannedPages{0.8};
  config.force_ocr_pages = std::vector<std::uint32_t>{1, 200, 70000};

  ChunkingConfig chunking;
  chunking.max_chars = 1000;
  chunking.max_overlap = 200;
  chunking.trim = true;
  chunking.chunker_type = ChunkerType::Semantic;
  EmbeddingConfig embedding;
  embedding.model.choice = EmbeddingModelType::Custom{"mini", 384};
  embedding.normalize = true;
  embedding.batch_size = 32;
  embedding.cache_dir = std::filesystem::path("/cache/models");
  embedding.acceleration = AccelerationConfig{ExecutionProviderType::Cuda, 1};
  embedding.max_sequence_length = 512;
  chunking.embedding = embedding;
  sparse_embedding::SparseEmbeddingConfig sparse;
  sparse.model.choice = LocalModelType::Preset{"splade"};
  sparse.batch_size = 4;
  sparse.max_length = 256;
  sparse.max_embed_duration_secs = 10;
  chunking.sparse_embedding = sparse;
  late_interaction::LateInteractionConfig late;
  late.model.choice = LocalModelType::Custom{"colbert", "model.onnx", {"vocab.txt", "config.json"}, -1};
  late.batch_size = 8;
  late.max_length = 512;
  late.query_max_length = 32;
  late.show_download_progress = true;
  chunking.late_interaction = late;
  chunking.preset = "legal";
  chunking.prepend_heading_context = true;
  chunking.topic_threshold = 0.1f;
  chunking.table_chunking = TableChunkingMode::RepeatHeader;
  chunking.breadcrumb_target = BreadcrumbTarget::Metadata;
  config.chunking = chunking;

  config.content_filter = ContentFilterConfig{true, false, true, false, true};
  ImageExtractionConfig images;
  images.extract_images = true;
  images.target_dpi = 300;
  images.max_image_dimension = 4096;
  images.min_dpi = -1;
  images.max_dpi = 600;
  images.max_images_per_page = 12;
  images.output_format.choice = ImageOutputFormat::Webp{90};
  config.images = images;
  config.token_reduction = TokenReductionOptions{"aggressive", true};
  config.language_detection = LanguageDetectionConfig{true, 0.85, false};
  PageConfig pages;
  pages.extract_pages = true;
  pages.insert_page_markers = true;
  pages.marker_format = "--- {page_num} ---";
  config.pages = pages;
  PostProcessorConfig postprocessor;
  postprocessor.enabled_processors = std::vector<std::string>{"quality"};
  postprocessor.enabled_set = std::unordered_set<std::string>{"not written"};
  config.postprocessor = postprocessor;
  HtmlConversionOptions html_options;
  html_options.strip_tags = {"nav", "footer"};
  config.html_options = html_options;
  HtmlOutputConfig html_output;
  html_output.css = "body{}";
  html_output.css_file = std::filesystem::path("/styles/site.css");
  html_output.theme = HtmlTheme::Github;
  html_output.class_prefix = "z-";
  config.html_output = html_output;
  config.extraction_timeout_secs = std::nullopt;
  config.max_concurrent_extractions = 2;
  config.result_format = ResultFormat::ElementBased;
  extractors::security::SecurityLimits limits;
  limits.max_pages = 5000;
  config.security_limits = limits;
  config.max_embedded_file_bytes = std::nullopt;
  config.output_format = OutputFormat::custom("slides");
  config.escape_markdown = false;
  config.table_anchors = true;
  config.jupyter_cell_rendering = JupyterCellRendering::Outputs;
  config.use_layout_for_markdown = true;
  config.include_document_structure = true;
  config.acceleration = AccelerationConfig{ExecutionProviderType::Coreml, 0};
  config.cache_namespace = "tenant";
  config.cache_ttl_secs = 86400;
  config.email = EmailConfig{1252};
  config.csv = CsvConfig{";", {"#", "//"}};
  config.concurrency = ConcurrencyConfig{16};
  config.url.mode = UrlExtractionMode::Crawl;
  config.url.document_url_pattern = "\\.pdf$";
  config.url.max_total_urls = std::nullopt;
  config.url.allow_file_uris = false;
  config.max_archive_depth = 0;

  llm::StructuredExtractionConfig structured;
  structured.schema = JsonValue(JsonValue::Object{{"type", JsonValue("object")}, {"required", JsonValue(JsonValue::Array{})}});
  structured.schema_name = "invoice";
  structured.strict = true;
  structured.prompt = "Extract";
  structured.llm = small_llm("extractor");
  config.structured_extraction = structured;
  NerConfig ner;
  ner.backend = NerBackendKind::Llm;
  ner.categories = {types::EntityCategory{types::EntityCategory::Kind::Money, {}}, types::EntityCategory::custom("drug")};
  ner.llm = small_llm("ner");
  ner.custom_labels = {"ticket"};
  config.ner = ner;
  RedactionConfig redaction;
  redaction.categories.insert(types::PiiCategory{types::PiiCategory::Kind::Iban, {}});
  redaction.categories.insert(types::PiiCategory::custom("badge"));
  redaction.strategy = RedactionStrategy::TokenReplace;
  redaction.ner = NerConfig{};
  redaction.preserve_offsets = true;
  redaction.custom_terms = {{"name", "Alice", false}};
  redaction.custom_patterns = {{"id", "\\d{6}", true}};
  config.redaction = redaction;
  config.summarization = SummarizationConfig{SummaryStrategy::Abstractive, std::nullopt, small_llm("sum")};
  config.translation = TranslationConfig{"fr", "en", true, small_llm("tr")};
  config.page_classification = PageClassificationConfig{std::nullopt, {"cover", "body"}, true, small_llm("pc")};
  config.chunk_classification =
      ChunkClassificationConfig{"Classify", {{"risk", "a risky clause"}}, small_llm("cc"), 16, 2};
  config.captioning = CaptioningConfig{small_llm("cap"), "Describe", 1024};
  config.qr_codes = true;
  config.cancel_token = CancellationToken();
  config.source_name = "not written";
  return config;
}

bool write_forms(const std::filesystem::path& folder, const std::string& name, const ExtractionConfig& config) {
  const auto json = serialize_json(config);
  std::vector<std::uint8_t> bytes;
  codec::MsgpackWriter writer(bytes, codec::RecordForm::Array);
  const Status written = serialize_msgpack(config, writer);
  if (!json.ok() || !written.ok()) {
    std::fprintf(stderr, "%s: the configuration could not be written\n", name.c_str());
    return false;
  }
  std::ofstream(folder / (name + ".json"), std::ios::binary) << *json;
  std::ofstream(folder / (name + ".msgpack"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const bool ok = write_forms(folder, "default", ExtractionConfig{}) && write_forms(folder, "full", full_config());
  return ok ? 0 : 1;
}
