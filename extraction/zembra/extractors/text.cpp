#include "zembra/extractors/text.hpp"

#include <array>

#include "zembra/core/diagnostics.hpp"
#include "zembra/core/io.hpp"
#include "zembra/core/pipeline.hpp"
#include "zembra/extraction/elements.hpp"
#include "zembra/types/extract_input.hpp"
#include "zembra/types/internal_builder.hpp"
#include "zembra/utils/decode.hpp"
#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::extractors::text {

namespace {

constexpr std::array<std::string_view, 1> kMimeTypes = {"text/plain"};

types::FormatMetadata text_format_metadata(const TextCounts& counts) {
  codec::JsonValue::Object object;
  object.insert_or_assign(std::string("format_type"), codec::JsonValue("text"));
  object.insert_or_assign(std::string("line_count"), codec::JsonValue(std::uint64_t{counts.line_count}));
  object.insert_or_assign(std::string("word_count"), codec::JsonValue(std::uint64_t{counts.word_count}));
  object.insert_or_assign(std::string("character_count"), codec::JsonValue(std::uint64_t{counts.character_count}));
  types::FormatMetadata format;
  format.value = codec::JsonValue(std::move(object));
  return format;
}

}  // namespace

TextCounts count_text(std::string_view content) {
  TextCounts counts;
  std::size_t lines = 0;
  std::size_t words = 0;
  std::size_t characters = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < content.size();) {
    if (content[pos] == '\n') ++lines;
    const char32_t cp = utils::next_code_point(content, pos);
    ++characters;
    const bool space = utils::is_unicode_white_space(cp);
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  if (!content.empty() && content.back() != '\n') ++lines;
  counts.line_count = static_cast<std::uint32_t>(lines);
  counts.word_count = static_cast<std::uint32_t>(words);
  counts.character_count = static_cast<std::uint32_t>(characters);
  return counts;
}

std::span<const std::string_view> PlainTextExtractor::supported_mime_types() const { return kMimeTypes; }

Result<types::InternalDocument> PlainTextExtractor::extract_content(std::span<const std::uint8_t> content,
                                                                    std::string_view mime_type,
                                                                    const ExtractionConfig&) const {
  utils::DecodedText decoded = utils::decode_with_provenance(content);
  std::string_view text = decoded.text;
  if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (text.ends_with('\n')) text.remove_suffix(1);
  while (text.ends_with('\r')) text.remove_suffix(1);
  const TextCounts counts = count_text(text);

  types::InternalDocumentBuilder builder("text");
  const utils::CowText normalized = extraction::elements::normalize_line_endings(text);
  const std::string_view body = normalized.view();
  for (std::size_t from = 0; from <= body.size();) {
    const std::size_t split = body.find("\n\n", from);
    const std::string_view piece =
        utils::trim_unicode_white_space(body.substr(from, split == std::string_view::npos ? body.npos : split - from));
    if (!piece.empty()) builder.push_simple(types::ElementKind::of(types::ElementTag::Paragraph), piece);
    if (split == std::string_view::npos) break;
    from = split + 2;
  }
  types::InternalDocument document = std::move(builder).build();
  if (decoded.lossy) core::diagnostics::push_lossy_decode_warning(document.warnings, "text", "text source");
  document.metadata = types::Metadata{};
  document.metadata.format = text_format_metadata(counts);
  document.mime_type = std::string(mime_type);
  return document;
}

Result<types::ExtractedDocument> PlainTextExtractor::extract(types::ExtractInput input,
                                                             const ExtractionConfig& config) const {
  const std::string mime_type = input.mime_type.value_or("text/plain");
  Result<types::InternalDocument> document = [&]() -> Result<types::InternalDocument> {
    if (input.kind == types::ExtractInput::Kind::Bytes) {
      static const std::vector<std::uint8_t> kEmpty;
      return extract_content(input.bytes ? *input.bytes : kEmpty, mime_type, config);
    }
    return extract_path(input.uri.value_or(""), mime_type, config);
  }();
  if (!document) return std::move(document).error();
  return core::pipeline::run_pipeline(std::move(document).value(), config);
}

Status register_plain_text_extractor(plugins::DocumentExtractorRegistry& registry) {
  return registry.register_internal(std::make_shared<PlainTextExtractor>());
}

}  // namespace zembra::extractors::text
