#include <gtest/gtest.h>

#include "support/internal_sample.hpp"

#include <string>

#include "zembra/core/pipeline.hpp"
#include "zembra/core/processors.hpp"
#include "zembra/types/internal_builder.hpp"

namespace zembra::core::pipeline {
namespace {

using types::ElementKind;
using types::ElementTag;
using types::InternalDocument;
using types::InternalElement;

InternalElement paragraph(const char* text, std::optional<std::uint32_t> page = std::nullopt) {
  InternalElement element = InternalElement::make(ElementKind::of(ElementTag::Paragraph), text);
  element.page = page;
  return element;
}
InternalElement page_break() { return InternalElement::make(ElementKind::of(ElementTag::PageBreak), ""); }

std::string texts(const InternalDocument& document) {
  std::string out;
  for (const InternalElement& element : document.elements) {
    out += (element.kind.tag == ElementTag::RawBlock ? "R:" : "") + element.text + "|";
  }
  return out;
}

TEST(PageMarkers, Injection) {
  const std::string format = "\n\n<!-- PAGE {page_num} -->\n\n";
  InternalDocument plain = InternalDocument::create("txt");
  plain.elements = {paragraph("a"), page_break(), paragraph("b"), page_break(), paragraph("c"), page_break()};
  inject_page_marker_elements(plain, format);
  EXPECT_EQ(texts(plain), "R:<!-- PAGE 1 -->|a||R:<!-- PAGE 2 -->|b||R:<!-- PAGE 3 -->|c||");
  EXPECT_EQ(plain.elements[0].id, InternalElement::make(ElementKind::of(ElementTag::RawBlock), "<!-- PAGE 1 -->").id);

  InternalDocument paged = InternalDocument::create("pdf");
  paged.elements = {paragraph("a", 5u), page_break(), paragraph("b", 9u)};
  inject_page_marker_elements(paged, format);
  EXPECT_EQ(texts(paged), "R:<!-- PAGE 5 -->|a||R:<!-- PAGE 9 -->|b|");

  InternalDocument marked = InternalDocument::create("md");
  marked.elements = {paragraph("  <!-- PAGE 4 -->  "), paragraph("x"), page_break(), paragraph("y")};
  inject_page_marker_elements(marked, format);
  EXPECT_EQ(texts(marked), "R:<!-- PAGE 4 -->|x||y|");

  InternalDocument fixed = InternalDocument::create("txt");
  fixed.elements = {paragraph("a"), page_break(), paragraph("b")};
  inject_page_marker_elements(fixed, "---");
  EXPECT_EQ(texts(fixed), "R:---|a||R:---|b|");
}

TEST(ImageOcrText, ReplaceAndAppend) {
  const std::pair<const char*, bool> references[] = {
      {"![a](x.png)", true}, {"![]()", true}, {"  ![b](c)  ", true}, {"![a](", false}, {"[a](b)", false},
      {"![a](b) tail", false}, {"", false},
  };
  for (const auto& [text, expected] : references) EXPECT_EQ(is_markdown_image_reference(text), expected) << text;

  const auto document = [] {
    InternalDocument d = InternalDocument::create("md");
    d.elements = {paragraph("![1](a)"), paragraph("![2](b)"), paragraph("text"), paragraph("![3](c)")};
    for (const char* ocr : {"", "second"}) {
      types::ExtractedImage image;
      image.ocr_result = types::ExtractedDocument{};
      image.ocr_result->content = ocr;
      d.images.push_back(image);
    }
    types::ExtractedImage third;
    third.ocr_result = types::ExtractedDocument{};
    third.ocr_result->content = "in a cell";
    d.images.push_back(third);
    d.tables.push_back(testing::make_table({{" ![t](t) ", "plain"}}));
    return d;
  };
  InternalDocument replaced = document();
  replaced.ocr_text_only = true;
  replaced.append_ocr_text = true;  // replacement wins
  replace_embedded_image_markdown_with_ocr(replaced);
  append_embedded_image_ocr_text(replaced);
  EXPECT_EQ(texts(replaced), "![1](a)|second|text|in a cell|");
  EXPECT_EQ(replaced.tables[0].cells[0][0], " ![t](t) ");  // the fourth reference has no image

  InternalDocument appended = document();
  appended.append_ocr_text = true;
  append_embedded_image_ocr_text(appended);
  EXPECT_EQ(texts(appended), "![1](a)|![2](b)|second|text|![3](c)|in a cell|");
  EXPECT_EQ(appended.tables[0].cells[0][0], " ![t](t) ");
}

class Recorder final : public processors::PostProcessor, public processors::Validator {
 public:
  Recorder(std::string name, std::optional<ErrorKind> failure) : name_(std::move(name)), failure_(failure) {}
  std::string_view name() const override { return name_; }
  std::string version() const override { return "1"; }
  Status initialize() override { return {}; }
  Status shutdown() override { return {}; }
  Status process(types::ExtractedDocument& document, const ExtractionConfig&) const override {
    document.content += "+" + name_;
    if (failure_ == ErrorKind::Plugin) return ZembraError::plugin("broken", name_);
    if (failure_) return ZembraError::cancelled();
    return {};
  }
  bool should_process(const types::ExtractedDocument&, const ExtractionConfig&) const override { return true; }
  Status validate(const types::ExtractedDocument&, const ExtractionConfig&) const override {
    if (failure_) return ZembraError::validation("invalid: " + name_);
    return {};
  }
  bool should_validate(const types::ExtractedDocument&, const ExtractionConfig&) const override { return true; }

 private:
  std::string name_;
  std::optional<ErrorKind> failure_;
};

TEST(Pipeline, StagesOrderFilterAndFailures) {
  using processors::ProcessingStage;
  processors::PostProcessorRegistry registry;
  registry.register_processor(ProcessingStage::Middle, 10, std::make_shared<Recorder>("low", std::nullopt));
  registry.register_processor(ProcessingStage::Middle, 20, std::make_shared<Recorder>("high", std::nullopt));
  registry.register_processor(ProcessingStage::Middle, 20, std::make_shared<Recorder>("cancelled", ErrorKind::Cancelled));
  ExtractionConfig config;
  types::ExtractedDocument document;
  ASSERT_TRUE(processors::execute_processor_stages(document, config,
                                                   {{ProcessingStage::Middle, registry.get_for_stage(ProcessingStage::Middle)}})
                  .ok());
  EXPECT_EQ(document.content, "+high+cancelled+low");
  ASSERT_EQ(document.processing_warnings.size(), 1u);
  EXPECT_EQ(document.processing_warnings[0].source, "cancelled");

  config.postprocessor = config::PostProcessorConfig{};
  config.postprocessor->enabled_processors = std::vector<std::string>{"low"};
  config.postprocessor->disabled_processors = std::vector<std::string>{"low"};
  document.content.clear();
  registry.register_processor(ProcessingStage::Late, 0, std::make_shared<Recorder>("fatal", ErrorKind::Plugin));
  ASSERT_TRUE(processors::execute_processor_stages(document, config,
                                                   {{ProcessingStage::Middle, registry.get_for_stage(ProcessingStage::Middle)}})
                  .ok());
  EXPECT_EQ(document.content, "+low");
  config.postprocessor->enabled_processors = std::vector<std::string>{};
  EXPECT_TRUE(processors::execute_processor_stages(document, config,
                                                   {{ProcessingStage::Middle, registry.get_for_stage(ProcessingStage::Middle)}})
                  .ok());
  EXPECT_EQ(document.content, "+low");
  config.postprocessor.reset();
  const Status fatal = processors::execute_processor_stages(
      document, config, {{ProcessingStage::Late, registry.get_for_stage(ProcessingStage::Late)}});
  ASSERT_FALSE(fatal.ok());
  EXPECT_EQ(fatal.error().kind(), ErrorKind::Plugin);
}

TEST(Pipeline, ValidatorsEndTheRun) {
  auto& registry = processors::validator_registry();
  {
    std::unique_lock lock(registry.lock);
    registry.registry.register_validator(0, std::make_shared<Recorder>("strict", ErrorKind::Validation));
  }
  InternalDocument document = InternalDocument::create("txt");
  const Result<types::ExtractedDocument> result = run_pipeline(document, ExtractionConfig{});
  {
    std::unique_lock lock(registry.lock);
    registry.registry.remove("strict");
  }
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "invalid: strict");
  EXPECT_TRUE(run_pipeline(document, ExtractionConfig{}).ok());
}

TEST(Pipeline, FeatureWarningsFormatsAndCounts) {
  InternalDocument document = InternalDocument::create("txt");
  document.elements = {paragraph("a", 1u), paragraph("b", 2u), paragraph("c", 3u)};
  types::ExtractedImage image;
  image.data = utils::SharedBytes(std::vector<std::uint8_t>{'h', 'i', '!', '?'});
  document.images.push_back(image);
  document.metadata.pages = types::PageStructure{0, types::PageUnitType::Page, std::nullopt, std::nullopt};

  ExtractionConfig config;
  config.chunking = config::ChunkingConfig{};
  config.language_detection = config::LanguageDetectionConfig{};
  config.images = config::ImageExtractionConfig{};
  config.images->include_data_base64 = true;
  config.output_format = config::OutputFormat::custom("nobody");
  config.captioning = config::CaptioningConfig{};
  config.result_format = config::ResultFormat::ElementBased;
  const Result<types::ExtractedDocument> result = run_pipeline(document, config);
  ASSERT_TRUE(result.ok());
  std::vector<std::string> sources;
  for (const auto& warning : result->processing_warnings) sources.push_back(warning.source);
  EXPECT_EQ(sources, (std::vector<std::string>{"captioning", "output-format", "language_detection", "chunking",
                                               "chunking"}));
  EXPECT_EQ(result->metadata.output_format, "plain");
  EXPECT_EQ(result->content, "a\n\nb\n\nc");
  EXPECT_EQ(result->counts.pages, 3u);
  EXPECT_EQ(result->counts.images, 1u);
  ASSERT_TRUE(result->images);
  EXPECT_EQ((*result->images)[0].data_base64, "aGkhPw==");
  ASSERT_TRUE(result->elements);
  EXPECT_EQ(result->elements->size(), 3u);
  EXPECT_TRUE(result->internal_document);

  config = ExtractionConfig{};
  config.postprocessor = config::PostProcessorConfig{};
  config.postprocessor->enabled = false;
  config.captioning = config::CaptioningConfig{};
  config.pages = config::PageConfig{};
  config.pages->insert_page_markers = true;
  const Result<types::ExtractedDocument> quiet = run_pipeline(document, config);
  ASSERT_TRUE(quiet.ok());
  EXPECT_TRUE(quiet->processing_warnings.empty());
  EXPECT_EQ(quiet->content, "<!-- PAGE 1 -->\n\na\n\nb\n\nc");
  EXPECT_EQ(quiet->metadata.output_format, "plain");
}

TEST(Pipeline, DivergenceChecks) {
  types::ExtractedDocument result;
  result.content = "changed";
  result.formatted_content = "# formatted";
  discard_diverged_formatted_content(result, std::pair<std::string, std::string>("original", "# formatted"));
  discard_diverged_formatted_content(result, std::pair<std::string, std::string>("original", "# formatted"));
  EXPECT_FALSE(result.formatted_content);
  ASSERT_EQ(result.processing_warnings.size(), 1u);
  EXPECT_EQ(result.processing_warnings[0].source, "output_format");
  EXPECT_EQ(result.processing_warnings[0].message.size(), 272u);

  result.internal_document = InternalDocument::create("txt");
  discard_diverged_internal_document(result, std::string("changed"));
  EXPECT_TRUE(result.internal_document);
  discard_diverged_internal_document(result, std::string("original"));
  EXPECT_FALSE(result.internal_document);

  std::vector<types::ExtractedImage> before(2);
  before[1].description = "x";
  std::optional<std::vector<types::ExtractedImage>> after = before;
  EXPECT_FALSE(image_descriptions_changed(before, after));
  (*after)[1].description = "y";
  EXPECT_TRUE(image_descriptions_changed(before, after));
  EXPECT_TRUE(image_descriptions_changed(before, std::nullopt));
  EXPECT_FALSE(image_descriptions_changed({}, std::nullopt));
}

}  // namespace
}  // namespace zembra::core::pipeline
