#include <gtest/gtest.h>

#include <string>

#include "zembra/core/pipeline.hpp"
#include "zembra/engine/engine.hpp"
#include "zembra/extractors/text.hpp"
#include "zembra/types/extract_input.hpp"
#include "zembra/types/internal_builder.hpp"

namespace zembra::extractors::text {
namespace {

using core::config::ExtractionConfig;

types::ExtractedDocument through_engine(std::string_view bytes, ExtractionConfig config = {}) {
  types::ExtractInput input = types::ExtractInput::from_bytes({bytes.begin(), bytes.end()});
  input.mime_type = "text/plain";
  Result<types::ExtractionResult> result = engine::Engine::new_default().extract(std::move(input), config);
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().to_string());
  if (!result.ok() || result->results.size() != 1) return {};
  return std::move(result->results[0]);
}

std::uint64_t count(const types::ExtractedDocument& document, const char* key) {
  const codec::JsonValue::Object* format = document.metadata.format ? document.metadata.format->value.as_object() : nullptr;
  const codec::JsonValue* value = format ? format->find(std::string_view(key)) : nullptr;
  return value && value->as_unsigned() ? *value->as_unsigned() : 999;
}

constexpr std::string_view kLossy =
    "The text source is not valid UTF-8; the undecodable bytes were replaced with the Unicode replacement character, "
    "so those characters are missing from the extracted text. Re-encode the input as UTF-8 to recover them";

TEST(PlainTextExtractor, ParagraphsAndCounts) {
  struct Row {
    std::string input;
    std::vector<std::string> paragraphs;
    std::uint64_t lines, words, characters;
  };
  const Row rows[] = {
      {"", {}, 0, 0, 0},
      {"a\n\nb", {"a", "b"}, 3, 2, 4},
      {"a\nb\n", {"a\nb"}, 2, 2, 3},
      {"a\r\n\r\n", {"a"}, 1, 1, 3},
      {"a\rb", {"a\nb"}, 1, 2, 3},
      {"\xEF\xBB\xBFh\xC3\xA9 llo\n\n\n\nw", {"h\xC3\xA9 llo", "w"}, 5, 3, 11},
      {"  x  \n\n\n y ", {"x", "y"}, 4, 2, 11},
  };
  for (const Row& row : rows) {
    const types::ExtractedDocument document = through_engine(row.input);
    std::vector<std::string> paragraphs;
    if (!document.content.empty()) {
      for (std::size_t from = 0;;) {
        const std::size_t split = document.content.find("\n\n", from);
        paragraphs.push_back(document.content.substr(from, split == std::string::npos ? std::string::npos : split - from));
        if (split == std::string::npos) break;
        from = split + 2;
      }
    }
    EXPECT_EQ(paragraphs, row.paragraphs) << row.input;
    EXPECT_EQ(count(document, "line_count"), row.lines) << row.input;
    EXPECT_EQ(count(document, "word_count"), row.words) << row.input;
    EXPECT_EQ(count(document, "character_count"), row.characters) << row.input;
    EXPECT_TRUE(document.processing_warnings.empty()) << row.input;
    EXPECT_EQ(document.mime_type, "text/plain");
    EXPECT_EQ(document.metadata.output_format, "plain");
  }
}

TEST(PlainTextExtractor, Utf16AndInvalidUtf8AreLossyOnce) {
  // UTF-16LE with its byte-order mark is read as UTF-8 too: the mark becomes replacement
  // characters and the NUL bytes stay.
  const std::string utf16("\xFF\xFEh\0i\0", 6);
  const types::ExtractedDocument wide = through_engine(utf16);
  EXPECT_EQ(wide.content, std::string("\xEF\xBF\xBD\xEF\xBF\xBDh\0i", 10));
  ASSERT_EQ(wide.processing_warnings.size(), 1u);
  EXPECT_EQ(wide.processing_warnings[0].source, "text");
  EXPECT_EQ(wide.processing_warnings[0].message, kLossy);

  const types::ExtractedDocument broken = through_engine("caf\xE9\n\nna\xEFve \xC3");
  EXPECT_EQ(broken.content, "caf\xEF\xBF\xBD\n\nna\xEF\xBF\xBDve \xEF\xBF\xBD");
  ASSERT_EQ(broken.processing_warnings.size(), 1u);
  EXPECT_EQ(broken.processing_warnings[0].message, kLossy);
}

TEST(PlainTextExtractor, Identity) {
  PlainTextExtractor extractor;
  EXPECT_EQ(extractor.name(), "plain-text-extractor");
  EXPECT_EQ(extractor.priority(), 50);
  ASSERT_EQ(extractor.supported_mime_types().size(), 1u);
  EXPECT_EQ(extractor.supported_mime_types()[0], "text/plain");
  const Result<types::InternalDocument> document =
      extractor.extract_content(std::span<const std::uint8_t>(), "text/x-anything", ExtractionConfig{});
  ASSERT_TRUE(document.ok());
  EXPECT_EQ(document->mime_type, "text/x-anything");
  EXPECT_EQ(document->source_format, "text");
}

}  // namespace
}  // namespace zembra::extractors::text
