#include "zembra/core/pipeline.hpp"

#include <re2/re2.h>

#include "zembra/core/config/page.hpp"
#include "zembra/core/diagnostics.hpp"
#include "zembra/core/processors.hpp"
#include "zembra/extraction/derive.hpp"
#include "zembra/extraction/elements.hpp"
#include "zembra/utils/base64.hpp"
#include "zembra/utils/text.hpp"

namespace zembra::core::pipeline {

namespace {

using processors::ProcessingStage;
using processors::ProcessorList;
using types::ElementTag;
using types::InternalElement;

constexpr std::string_view kDivergedOutputMessage =
    "Post-processing rewrote the document text after the requested output format had already been rendered, so "
    "the rendering was discarded and the post-processed plain text is returned instead. Rendering it in the "
    "requested format would have undone the post-processors' changes";

InternalElement marker_element(std::string text) {
  return InternalElement::make(types::ElementKind::of(ElementTag::RawBlock), std::move(text));
}

std::string marker_text(std::string_view format, std::uint32_t page) {
  return std::string(utils::trim_unicode_white_space(config::page_marker(format, page)));
}

const std::string* ocr_content(const types::InternalDocument& document, std::size_t index) {
  if (index >= document.images.size()) return nullptr;
  const types::ExtractedImage& image = document.images[index];
  if (!image.ocr_result || image.ocr_result->content.empty()) return nullptr;
  return &image.ocr_result->content;
}

struct CaptioningCarryOver {
  std::optional<std::string> content;
  std::optional<std::vector<types::Entity>> entities;

  void apply(types::ExtractedDocument& result) {
    if (content) result.content = std::move(*content);
    if (entities) result.entities = std::move(*entities);
  }
};

ProcessorList without_captioning(const ProcessorList& list) {
  ProcessorList kept;
  for (const auto& processor : list)
    if (processor->name() != "captioning") kept.push_back(processor);
  return kept;
}

}  // namespace

bool is_markdown_image_reference(std::string_view text) {
  const std::string_view t = utils::trim_unicode_white_space(text);
  if (t.size() < 2 || !t.starts_with("![") || !t.ends_with(')')) return false;
  const std::size_t close = t.find("](");
  return close != std::string_view::npos && close >= 2 && close + 2 < t.size();
}

void inject_page_marker_elements(types::InternalDocument& document, std::string_view marker_format) {
  if (document.elements.empty()) return;
  Result<utils::Regex> pattern = config::marker_line_regex(marker_format);
  bool converted = false;
  if (pattern) {
    for (InternalElement& element : document.elements) {
      if (element.kind.tag != ElementTag::Paragraph) continue;
      const std::string_view trimmed = utils::trim_unicode_white_space(element.text);
      if (!pattern->full_match(trimmed)) continue;
      element.kind = types::ElementKind::of(ElementTag::RawBlock);
      element.text = std::string(trimmed);
      converted = true;
    }
  }
  if (converted) return;
  std::uint32_t page = 1;
  for (const InternalElement& element : document.elements) {
    if (element.page) {
      page = *element.page;
      break;
    }
  }
  std::vector<InternalElement> elements;
  elements.reserve(document.elements.size() + 1);
  elements.push_back(marker_element(marker_text(marker_format, page)));
  for (std::size_t i = 0; i < document.elements.size(); ++i) {
    const bool page_break = document.elements[i].kind.tag == ElementTag::PageBreak;
    elements.push_back(std::move(document.elements[i]));
    if (!page_break || i + 1 == document.elements.size()) continue;
    const InternalElement& next = document.elements[i + 1];
    page = next.page ? *next.page : page + 1;
    elements.push_back(marker_element(marker_text(marker_format, page)));
  }
  document.elements = std::move(elements);
}

void replace_embedded_image_markdown_with_ocr(types::InternalDocument& document) {
  if (!document.ocr_text_only || document.images.empty()) return;
  std::size_t counter = 0;
  for (InternalElement& element : document.elements) {
    if (element.kind.tag != ElementTag::Paragraph || !is_markdown_image_reference(element.text)) continue;
    if (const std::string* ocr = ocr_content(document, counter)) element.text = *ocr;
    ++counter;
  }
  for (types::Table& table : document.tables) {
    for (auto& row : table.cells) {
      for (std::string& cell : row) {
        if (!is_markdown_image_reference(cell)) continue;
        if (const std::string* ocr = ocr_content(document, counter)) cell = *ocr;
        ++counter;
      }
    }
  }
}

void append_embedded_image_ocr_text(types::InternalDocument& document) {
  if (document.ocr_text_only || !document.append_ocr_text || document.images.empty()) return;
  std::size_t counter = 0;
  std::vector<InternalElement> elements;
  elements.reserve(document.elements.size());
  for (InternalElement& element : document.elements) {
    const bool reference = element.kind.tag == ElementTag::Paragraph && is_markdown_image_reference(element.text);
    elements.push_back(std::move(element));
    if (!reference) continue;
    if (const std::string* ocr = ocr_content(document, counter)) {
      elements.push_back(InternalElement::make(types::ElementKind::of(ElementTag::Paragraph), *ocr));
    }
    ++counter;
  }
  document.elements = std::move(elements);
  for (types::Table& table : document.tables) {
    for (auto& row : table.cells) {
      for (std::string& cell : row) {
        const std::string_view trimmed = utils::trim_unicode_white_space(cell);
        if (!is_markdown_image_reference(trimmed)) continue;
        if (const std::string* ocr = ocr_content(document, counter)) cell = std::string(trimmed) + "\n\n" + *ocr;
        ++counter;
      }
    }
  }
}

void apply_data_base64_pass(types::ExtractedDocument& result, const config::ImageExtractionConfig& images) {
  if (!images.include_data_base64 || !result.images) return;
  for (types::ExtractedImage& image : *result.images) image.data_base64 = utils::base64_encode(image.data.span());
}

bool image_descriptions_changed(const std::vector<types::ExtractedImage>& before,
                                const std::optional<std::vector<types::ExtractedImage>>& after) {
  if (!after) return !before.empty();
  if (after->size() != before.size()) return true;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i].description != (*after)[i].description) return true;
  return false;
}

void discard_diverged_internal_document(types::ExtractedDocument& result, const std::optional<std::string>& before) {
  if (before && *before != result.content) result.internal_document = nullptr;
}

void discard_diverged_formatted_content(types::ExtractedDocument& result,
                                        const std::optional<std::pair<std::string, std::string>>& snapshot) {
  if (!snapshot || result.content == snapshot->first || !result.formatted_content ||
      *result.formatted_content != snapshot->second) {
    return;
  }
  result.formatted_content.reset();
  diagnostics::push_warning_deduped(result.processing_warnings,
                                    diagnostics::warning("output_format", kDivergedOutputMessage));
}

void apply_element_transform(types::ExtractedDocument& result, const ExtractionConfig& config) {
  if (config.result_format != config::ResultFormat::ElementBased) return;
  result.elements = extraction::elements::transform_extraction_result_to_elements(result);
}

types::ExtractedDocument apply_output_format(types::ExtractedDocument result, const config::OutputFormat& format) {
  const bool custom = format.kind() == config::OutputFormat::Kind::Custom;
  result.metadata.output_format =
      std::string(custom && !result.formatted_content ? std::string_view("plain") : format.name());
  if (result.formatted_content) {
    result.content = std::move(*result.formatted_content);
    result.formatted_content.reset();
  }
  return result;
}

void populate_document_counts(types::ExtractedDocument& result) {
  const auto& pages = result.metadata.pages;
  result.counts.pages = pages && pages->total_count != 0 ? pages->total_count : (result.pages ? result.pages->size() : 0);
  result.counts.tables = result.tables.size();
  result.counts.images = result.images ? result.images->size() : 0;
}

Result<types::ExtractedDocument> run_pipeline(types::InternalDocument document, const ExtractionConfig& config) {
  document.ocr_text_only = config.images && config.images->ocr_text_only;
  document.append_ocr_text = config.images && config.images->append_ocr_text;
  document.escape_markdown = config.escape_markdown;
  document.table_anchors = config.table_anchors;
  if (config.pages && config.pages->insert_page_markers) {
    inject_page_marker_elements(document, config.pages->marker_format);
  }
  replace_embedded_image_markdown_with_ocr(document);
  append_embedded_image_ocr_text(document);

  const bool postprocessing = !config.postprocessor || config.postprocessor->enabled;
  ProcessorList early, middle, late;
  CaptioningCarryOver carry_over;
  if (postprocessing) {
    {
      auto& registry = processors::post_processor_registry();
      std::shared_lock lock(registry.lock);
      early = registry.registry.get_for_stage(ProcessingStage::Early);
      middle = registry.registry.get_for_stage(ProcessingStage::Middle);
      late = registry.registry.get_for_stage(ProcessingStage::Late);
    }
    if (config.captioning) {
      ProcessorList selected;
      for (const auto& processor : middle)
        if (processor->name() == "captioning") selected.push_back(processor);
      if (selected.empty()) {
        document.warnings.push_back(
            diagnostics::warning("captioning", "captioning feature not enabled \u2014 rebuild with --features captioning"));
      } else {
        extraction::derive::resolve_relationships(document);
        types::ExtractedDocument provisional = extraction::derive::derive_extraction_result(
            document, config.include_document_structure, config.output_format);
        const std::string content_before = provisional.content;
        ZEMBRA_TRY_VOID(processors::execute_processor_stages(provisional, config, {{ProcessingStage::Middle, selected}}));
        if (image_descriptions_changed(document.images, provisional.images)) document.prerendered_content.reset();
        document.images = provisional.images ? std::move(*provisional.images) : std::vector<types::ExtractedImage>{};
        document.metadata = std::move(provisional.metadata);
        document.uris = provisional.uris ? std::move(*provisional.uris) : std::vector<types::ExtractedUri>{};
        document.warnings = std::move(provisional.processing_warnings);
        document.llm_usage = std::move(provisional.llm_usage);
        if (provisional.content != content_before) carry_over.content = std::move(provisional.content);
        carry_over.entities = std::move(provisional.entities);
      }
    }
  }

  std::optional<types::InternalDocument> retained;
  if (config.result_format == config::ResultFormat::ElementBased) retained = document;
  types::ExtractedDocument result = extraction::derive::derive_extraction_result(
      std::move(document), config.include_document_structure, config.output_format);
  if (retained) result.internal_document = utils::Box<types::InternalDocument>(std::move(*retained));
  carry_over.apply(result);

  std::optional<std::string> content_before;
  if (result.internal_document) content_before = result.content;
  std::optional<std::pair<std::string, std::string>> snapshot;
  if (result.formatted_content) snapshot.emplace(result.content, *result.formatted_content);

  if (config.images) apply_data_base64_pass(result, *config.images);
  if (postprocessing) ZEMBRA_TRY_VOID(processors::execute_processor_stages(result, config, {{ProcessingStage::Early, early}}));
  if (config.language_detection) {
    result.processing_warnings.push_back(
        diagnostics::warning("language_detection", "Language detection feature not enabled"));
  }
  if (config.chunking) result.processing_warnings.push_back(diagnostics::warning("chunking", "Chunking feature not enabled"));
  if (postprocessing) {
    ZEMBRA_TRY_VOID(processors::execute_processor_stages(
        result, config,
        {{ProcessingStage::Middle, config.captioning ? without_captioning(middle) : middle},
         {ProcessingStage::Late, late}}));
  }
  if (config.token_reduction) {
    result.processing_warnings.push_back(
        diagnostics::warning("token_reduction", "Token reduction requires the quality feature"));
  }
  ZEMBRA_TRY_VOID(processors::execute_validators(result, config));
  discard_diverged_internal_document(result, content_before);
  discard_diverged_formatted_content(result, snapshot);
  apply_element_transform(result, config);
  if (config.structured_extraction) {
    result.processing_warnings.push_back(diagnostics::warning(
        "structured_extraction",
        "Structured extraction requires the language-model client, which this build does not include"));
  }
  result = apply_output_format(std::move(result), config.output_format);
  if (config.chunking) result.processing_warnings.push_back(diagnostics::warning("chunking", "Chunking feature not enabled"));
  populate_document_counts(result);
  return result;
}

}  // namespace zembra::core::pipeline
