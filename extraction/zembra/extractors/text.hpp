#pragma once

// The plain-text extractor: "text/plain" bytes, decoded as UTF-8 (undecodable bytes replaced and
// reported once), become one paragraph per block between blank lines, with line, word and
// character counts in the format metadata.

#include <cstdint>
#include <span>
#include <string_view>

#include "zembra/plugins/plugin.hpp"
#include "zembra/plugins/registry.hpp"
#include "zembra/types/extracted_document.hpp"

namespace zembra::extractors::text {

using core::config::ExtractionConfig;

class PlainTextExtractor final : public plugins::DocumentExtractor, public plugins::InternalDocumentExtractor {
 public:
  std::string_view name() const override { return "plain-text-extractor"; }
  std::string version() const override { return "1.1.0"; }
  Status initialize() override { return {}; }
  Status shutdown() override { return {}; }
  std::string_view description() const override { return "Extracts content from plain text files"; }
  std::string_view author() const override { return "Zembra Team"; }

  Result<types::ExtractedDocument> extract(types::ExtractInput input, const ExtractionConfig& config) const override;
  Result<types::InternalDocument> extract_content(std::span<const std::uint8_t> content, std::string_view mime_type,
                                                  const ExtractionConfig& config) const override;
  std::span<const std::string_view> supported_mime_types() const override;
  std::int32_t priority() const override { return 50; }
  bool can_handle(const std::filesystem::path&, std::string_view) const override { return true; }
};

struct TextCounts {
  std::uint32_t line_count = 0;
  std::uint32_t word_count = 0;
  std::uint32_t character_count = 0;
};
// Lines (each LF ends one; a non-empty rest counts), runs of non-white-space, and scalar values.
TextCounts count_text(std::string_view content);

Status register_plain_text_extractor(plugins::DocumentExtractorRegistry& registry);

}  // namespace zembra::extractors::text
