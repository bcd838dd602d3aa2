#include "zembra/core/config/extraction_config.hpp"

#include "zembra/codec/codec.hpp"

namespace zembra::core::config {
namespace {

// Sets `target` from a present override.
template <class T>
void take(const std::optional<T>& override_value, T& target) {
  if (override_value) target = *override_value;
}

template <class T>
void take(const std::optional<T>& override_value, std::optional<T>& target) {
  if (override_value) target = *override_value;
}

bool ocr_disabled(const ExtractionConfig& config) {
  return config.disable_ocr || (config.ocr && !config.ocr->enabled);
}

}  // namespace

ExtractionConfig ExtractionConfig::with_file_overrides(const FileExtractionConfig& overrides) const {
  ExtractionConfig out = clone();
  take(overrides.enable_quality_processing, out.enable_quality_processing);
  take(overrides.ocr, out.ocr);
  take(overrides.force_ocr, out.force_ocr);
  take(overrides.ocr_strategy, out.ocr_strategy);
  take(overrides.force_ocr_pages, out.force_ocr_pages);
  take(overrides.disable_ocr, out.disable_ocr);
  take(overrides.chunking, out.chunking);
  take(overrides.content_filter, out.content_filter);
  take(overrides.images, out.images);
  take(overrides.token_reduction, out.token_reduction);
  take(overrides.language_detection, out.language_detection);
  take(overrides.pages, out.pages);
  take(overrides.postprocessor, out.postprocessor);
  take(overrides.html_options, out.html_options);
  take(overrides.html_output, out.html_output);
  take(overrides.result_format, out.result_format);
  take(overrides.output_format, out.output_format);
  take(overrides.include_document_structure, out.include_document_structure);
  take(overrides.extraction_timeout_secs, out.extraction_timeout_secs);
  take(overrides.structured_extraction, out.structured_extraction);
  take(overrides.url, out.url);
  take(overrides.ner, out.ner);
  take(overrides.redaction, out.redaction);
  take(overrides.summarization, out.summarization);
  take(overrides.translation, out.translation);
  take(overrides.page_classification, out.page_classification);
  take(overrides.chunk_classification, out.chunk_classification);
  take(overrides.captioning, out.captioning);
  take(overrides.qr_codes, out.qr_codes);
  return out;
}

void ExtractionConfig::ensure_cancel_token() {
  if (extraction_timeout_secs && !cancel_token) cancel_token = CancellationToken();
}

NormalizedConfig normalized(const ExtractionConfig& config) {
  if (config.result_format == ResultFormat::Unified && !config.chunking) return NormalizedConfig::borrowed(config);
  if (config.pages && config.pages->extract_pages) return NormalizedConfig::borrowed(config);
  ExtractionConfig copy = config.clone();
  if (!copy.pages) {
    PageConfig pages;
    pages.insert_page_markers = false;
    pages.marker_format = std::string(kDefaultMarkerFormat);
    copy.pages = std::move(pages);
  }
  copy.pages->extract_pages = true;
  return NormalizedConfig::owned(std::move(copy));
}

Status validate_ocr_switches(const ExtractionConfig& config) {
  const bool disabled = ocr_disabled(config);
  if (config.force_ocr && disabled) return ZembraError::validation("force_ocr and disable_ocr cannot both be true");
  if (config.ocr_strategy.is_scanned_pages() && disabled)
    return ZembraError::validation("ocr_strategy selects scanned pages for OCR, but disable_ocr is true");
  return {};
}

Result<std::string> serialize_json(const ExtractionConfig& config) { return codec::to_json(config); }

Status serialize_msgpack(const ExtractionConfig& config, codec::MsgpackWriter& writer) {
  return codec::write_msgpack(writer, config);
}

}  // namespace zembra::core::config
