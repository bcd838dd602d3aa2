// Builds an internal document from the input (each record: a kind byte, a page byte, a length
// byte, then that many bytes of text) and runs it through the derivation, the element-based output
// and page re-rendering; the raw input also goes through the plain-text extractor and the list
// detection of the content transform.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zembra/core/config/extraction_config.hpp"
#include "zembra/extraction/derive.hpp"
#include "zembra/extraction/elements.hpp"
#include "zembra/extractors/text.hpp"
#include "zembra/rendering/plain.hpp"
#include "zembra/types/internal_builder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zembra;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  types::InternalDocumentBuilder b("fuzz");
  std::size_t pos = 0;
  while (pos + 3 <= input.size()) {
    const auto kind_byte = static_cast<std::uint8_t>(input[pos]);
    const auto page_byte = static_cast<std::uint8_t>(input[pos + 1]);
    const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(input[pos + 2]), input.size() - pos - 3);
    const std::string_view text = input.substr(pos + 3, length);
    pos += 3 + length;
    const std::optional<std::uint32_t> page = page_byte == 0 ? std::nullopt : std::optional<std::uint32_t>(page_byte % 7);
    const auto tag = static_cast<types::ElementTag>(kind_byte % 27);
    const std::uint32_t payload = kind_byte / 27;
    switch (tag) {
      case types::ElementTag::Heading: b.push_heading(static_cast<std::uint8_t>(payload), text, page); break;
      case types::ElementTag::ListStart: b.start_list(payload & 1, page); break;
      case types::ElementTag::ListEnd: b.end_list(); break;
      case types::ElementTag::QuoteStart: b.push_quote_start(); break;
      case types::ElementTag::QuoteEnd: b.push_quote_end(); break;
      case types::ElementTag::FootnoteRef: b.push_footnote_ref(text, text.substr(0, 2), page); break;
      case types::ElementTag::FootnoteDefinition: b.push_footnote_definition(text, text.substr(0, 2), page); break;
      case types::ElementTag::Table: b.push_table_from_cells({{std::string(text), "x"}, {std::string(text)}}, page); break;
      case types::ElementTag::Image:
        if (payload & 1) b.document().push_image({});
        b.push_simple(types::ElementKind::image(payload), text, page);
        break;
      default: b.push_simple(types::ElementKind{tag, payload}, text, page); break;
    }
  }
  types::InternalDocument document = std::move(b).build();
  types::InternalDocument copy = document;
  (void)extraction::derive::build_pages(copy);
  types::ExtractedDocument result = extraction::derive::derive_extraction_result(
      std::move(document), true, core::config::OutputFormat::custom("none"));
  result.internal_document = std::move(copy);
  (void)extraction::elements::transform_extraction_result_to_elements(result);
  result.internal_document = nullptr;
  (void)extraction::elements::transform_extraction_result_to_elements(result);

  extractors::text::PlainTextExtractor extractor;
  auto text = extractor.extract_content(std::span(data, size), "text/plain", core::config::ExtractionConfig{});
  if (text.ok()) (void)rendering::plain::render_plain(*text);
  (void)extraction::elements::detect_list_items(input);
  std::vector<types::Element> elements;
  extraction::elements::process_content(elements, input, 1, std::nullopt);
  return 0;
}
