// Copying, per-input overrides, normalisation and the OCR switch check of the configuration.

#include <string>

#include <gtest/gtest.h>

#include "zembra/core/config/extraction_config.hpp"

namespace zembra::core::config {
namespace {

std::string json(const ExtractionConfig& config) { return *serialize_json(config); }

TEST(ExtractionConfig, CloneIsDeepButSharesTheToken) {
  ExtractionConfig original;
  original.cancel_token = CancellationToken();
  original.ocr = OcrConfig{};
  original.ocr->language = {"eng"};
  ExtractionConfig copy = original.clone();
  copy.ocr->language.push_back("deu");
  EXPECT_EQ(original.ocr->language.size(), 1u);

  ASSERT_TRUE(copy.cancel_token);
  EXPECT_TRUE(copy.cancel_token->same_as(*original.cancel_token));
  original.cancel_token->cancel();
  EXPECT_TRUE(copy.cancel_token->is_cancelled());
}

TEST(ExtractionConfig, FileOverridesReplaceWholeFieldsAndNothingElse) {
  ExtractionConfig base;
  base.cancel_token = CancellationToken();
  base.ocr = OcrConfig{};
  base.ocr->backend = "tesseract";
  base.ocr->language = {"eng"};
  base.cache_namespace = "ns";

  // No override present: the same JSON form, the same token.
  const ExtractionConfig unchanged = base.with_file_overrides(FileExtractionConfig{});
  EXPECT_EQ(json(unchanged), json(base));
  EXPECT_TRUE(unchanged.cancel_token->same_as(*base.cancel_token));

  FileExtractionConfig overrides;
  overrides.ocr = OcrConfig{};
  overrides.ocr->enabled = true;
  overrides.output_format = OutputFormat(OutputFormat::Kind::Markdown);
  overrides.extraction_timeout_secs = 5;
  overrides.pages = PageConfig{};
  overrides.qr_codes = true;
  const ExtractionConfig applied = base.with_file_overrides(overrides);
  // The whole OCR record is replaced: nothing of the old one is kept.
  EXPECT_TRUE(applied.ocr->enabled);
  EXPECT_EQ(applied.ocr->backend, "");
  EXPECT_TRUE(applied.ocr->language.empty());
  EXPECT_EQ(applied.output_format.kind(), OutputFormat::Kind::Markdown);
  EXPECT_EQ(applied.extraction_timeout_secs, 5u);
  EXPECT_TRUE(applied.pages.has_value());
  EXPECT_EQ(applied.qr_codes, true);
  // Fields without an override, and the arguments, stay as they were.
  EXPECT_EQ(applied.cache_namespace, "ns");
  EXPECT_TRUE(applied.cancel_token->same_as(*base.cancel_token));
  EXPECT_EQ(base.ocr->backend, "tesseract");
  EXPECT_FALSE(base.pages.has_value());
}

TEST(ExtractionConfig, EnsureCancelTokenOnlyWithATimeLimitAndNoToken) {
  ExtractionConfig no_limit;
  no_limit.extraction_timeout_secs.reset();
  no_limit.ensure_cancel_token();
  EXPECT_FALSE(no_limit.cancel_token.has_value());

  ExtractionConfig limited;  // 600 s by default
  limited.ensure_cancel_token();
  ASSERT_TRUE(limited.cancel_token.has_value());
  EXPECT_FALSE(limited.cancel_token->is_cancelled());

  ExtractionConfig own_token;
  const CancellationToken token;
  own_token.cancel_token = token;
  own_token.ensure_cancel_token();
  EXPECT_TRUE(own_token.cancel_token->same_as(token));
}

TEST(ExtractionConfig, NormalizedCopiesOnlyToSwitchPageTrackingOn) {
  struct Row {
    const char* name;
    ResultFormat result_format;
    bool chunking;
    std::optional<PageConfig> pages;
    bool copies;
  };
  PageConfig markers_without_pages;
  markers_without_pages.insert_page_markers = true;
  markers_without_pages.marker_format = "[{page_num}]";
  PageConfig extracting;
  extracting.extract_pages = true;
  const Row rows[] = {
      {"unified, no chunking", ResultFormat::Unified, false, std::nullopt, false},
      {"unified, no chunking, pages off", ResultFormat::Unified, false, markers_without_pages, false},
      {"element based, no pages", ResultFormat::ElementBased, false, std::nullopt, true},
      {"chunking, pages not extracted", ResultFormat::Unified, true, markers_without_pages, true},
      {"chunking, pages extracted already", ResultFormat::Unified, true, extracting, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExtractionConfig config;
    config.result_format = row.result_format;
    if (row.chunking) config.chunking = ChunkingConfig{};
    config.pages = row.pages;
    const NormalizedConfig normal = normalized(config);
    EXPECT_EQ(normal.is_copy(), row.copies);
    if (!row.copies) {
      EXPECT_EQ(&normal.get(), &config);
      continue;
    }
    ASSERT_TRUE(normal->pages.has_value());
    EXPECT_TRUE(normal->pages->extract_pages);
    // Only extract_pages changes; a new PageConfig has markers off and the default format.
    const PageConfig expected_base = row.pages.value_or(PageConfig{});
    EXPECT_EQ(normal->pages->insert_page_markers, expected_base.insert_page_markers);
    EXPECT_EQ(normal->pages->marker_format, expected_base.marker_format);
    EXPECT_FALSE(config.pages && config.pages->extract_pages);
  }
}

TEST(ExtractionConfig, OcrSwitchesThatContradictEachOtherAreRefused) {
  struct Row {
    const char* name;
    bool force_ocr;
    bool disable_ocr;
    std::optional<bool> ocr_enabled;  // absent: no OCR record
    bool scanned_pages;
    const char* error;                // nullptr: accepted
  };
  const Row rows[] = {
      {"defaults", false, false, std::nullopt, false, nullptr},
      {"force with OCR on", true, false, true, false, nullptr},
      {"force and disable", true, true, std::nullopt, false, "force_ocr and disable_ocr cannot both be true"},
      {"force with OCR record off", true, false, false, false, "force_ocr and disable_ocr cannot both be true"},
      {"scanned pages, disabled", false, true, std::nullopt, true,
       "ocr_strategy selects scanned pages for OCR, but disable_ocr is true"},
      {"scanned pages, OCR record off", false, false, false, true,
       "ocr_strategy selects scanned pages for OCR, but disable_ocr is true"},
      {"scanned pages, no OCR record", false, false, std::nullopt, true, nullptr},
      {"force wins the order", true, true, std::nullopt, true, "force_ocr and disable_ocr cannot both be true"},
      {"auto whatever the switches", false, true, false, false, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExtractionConfig config;
    config.force_ocr = row.force_ocr;
    config.disable_ocr = row.disable_ocr;
    if (row.ocr_enabled) {
      config.ocr = OcrConfig{};
      config.ocr->enabled = *row.ocr_enabled;
    }
    if (row.scanned_pages) config.ocr_strategy.choice = OcrStrategy::ScannedPages{0.5};
    const Status status = validate_ocr_switches(config);
    if (!row.error) {
      EXPECT_TRUE(status.ok());
      continue;
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind(), ErrorKind::Validation);
    EXPECT_EQ(status.error().message(), row.error);
  }
}

TEST(PostProcessorConfig, SelectionRules) {
  const auto list = [](std::initializer_list<std::string> names) { return std::vector<std::string>(names); };
  struct Row {
    const char* name;
    std::optional<PostProcessorConfig> config;
    const char* processor;
    bool runs;
  };
  PostProcessorConfig empty_enabled;
  empty_enabled.enabled_processors = list({});
  PostProcessorConfig both;
  both.enabled_processors = list({"a"});
  both.disabled_processors = list({"a"});
  PostProcessorConfig only_disabled;
  only_disabled.disabled_processors = list({"a"});
  PostProcessorConfig set_first;
  set_first.enabled_set = std::unordered_set<std::string>{"b"};
  set_first.enabled_processors = list({"a"});
  PostProcessorConfig disabled_set;
  disabled_set.disabled_set = std::unordered_set<std::string>{"a"};
  disabled_set.enabled_processors = list({"a"});
  const Row rows[] = {
      {"no record", std::nullopt, "a", true},
      {"no lists", PostProcessorConfig{}, "a", true},
      {"empty enabled list", empty_enabled, "a", false},
      {"enabled list decides first", both, "a", true},
      {"enabled list, other name", both, "b", false},
      {"disabled list", only_disabled, "a", false},
      {"disabled list, other name", only_disabled, "b", true},
      {"names are case-sensitive", only_disabled, "A", true},
      {"a set decides before a list", set_first, "a", false},
      {"a set decides before a list, member", set_first, "b", true},
      {"disabled set before enabled list", disabled_set, "a", false},
  };
  for (const Row& row : rows) EXPECT_EQ(should_processor_run(row.config, row.processor), row.runs) << row.name;
}

}  // namespace
}  // namespace zembra::core::config
