#pragma once

// A small internal document that uses every one of the 27 element kinds, on three pages, with two
// tables, two images (one with OCR text), links, formulas and footnote references.

#include "zembra/types/internal_builder.hpp"

namespace zembra::testing {

inline types::Table make_table(std::vector<std::vector<std::string>> cells, std::string markdown = {},
                               std::uint32_t page = 0) {
  types::Table table;
  table.cells = std::move(cells);
  table.markdown = std::move(markdown);
  table.page_number = page;
  return table;
}

inline types::ExtractedUri make_uri(std::string url) {
  types::ExtractedUri uri;
  uri.url = std::move(url);
  return uri;
}

inline types::InternalDocument all_kinds_document() {
  using types::ElementKind;
  using types::ElementTag;
  types::InternalDocumentBuilder b("docx");
  b.push_simple(ElementKind::of(ElementTag::Title), "Field Notes", 1u);
  b.push_heading(1, "Getting Started", 1u);
  b.push_simple(ElementKind::of(ElementTag::Paragraph), "Water boils at $$100$$ degrees.", 1u);
  b.push_footnote_ref("1", "n1", 1u);
  b.start_list(false, 1u);
  b.push_simple(ElementKind::list_item(false), "first item", 1u);
  b.push_simple(ElementKind::list_item(true), "second item", 1u, std::nullopt, {}, b.single_attr("list_marker", "2."));
  b.end_list();
  b.push_code("print(1)", "python", 1u);
  b.push_formula("$$E = mc^2$$", 1u);
  b.push_page_break();
  b.push_slide(2, "Overview", 2u);
  b.push_simple(ElementKind::of(ElementTag::DefinitionTerm), "Term", 2u);
  b.push_simple(ElementKind::of(ElementTag::DefinitionDescription), "Its meaning", 2u);
  b.push_admonition("warning", "Careful", 2u);
  b.push_raw_block("html", "<b>raw</b>", 2u);
  b.push_metadata_block({{"author", "Ada"}, {"year", "1843"}}, 2u);
  b.push_quote_start();
  b.push_simple(ElementKind::of(ElementTag::Paragraph), "A quoted line.", 2u);
  b.push_quote_end();
  b.push_simple(ElementKind::of(ElementTag::GroupStart), "", 2u, std::nullopt, {}, b.single_attr("label", "box"));
  b.push_simple(ElementKind::of(ElementTag::Citation), "Lovelace 1843", 2u, std::nullopt, {}, std::nullopt,
                std::string("lovelace"));
  b.push_simple(ElementKind::of(ElementTag::GroupEnd), "", 2u);
  b.push_table_from_cells({{"Name", "Value"}, {"pi", "$$\\pi$$"}}, 2u);
  b.push_table_from_cells({{"a|b", "c"}}, 3u);
  types::ExtractedImage chart;
  chart.format = "png";
  chart.width = 640;
  chart.height = 480;
  chart.description = "a chart";
  const std::uint32_t chart_index = b.document().push_image(std::move(chart));
  types::ExtractedImage scan;
  scan.format = "jpeg";
  scan.ocr_result = types::ExtractedDocument{};
  scan.ocr_result->content = "scanned words";
  const std::uint32_t scan_index = b.document().push_image(std::move(scan));
  b.push_simple(ElementKind::image(chart_index), "", 3u);
  b.push_simple(ElementKind::image(scan_index), "", 3u);
  b.push_simple(ElementKind::of(ElementTag::CommentDefinition), "Check this.", 3u, std::nullopt, {}, std::nullopt,
                std::string("c1"));
  b.push_comment_ref("c", "c1", 3u);
  types::InternalElement ocr = b.make_element(ElementKind::ocr_text(types::OcrElementLevel::Line), "ocr line", 0, 3u,
                                              std::nullopt, std::nullopt);
  ocr.ocr_confidence = types::OcrConfidence{0.9, 0.8};
  b.push_element(std::move(ocr));
  const std::uint32_t note = b.push_footnote_definition("The boiling point at sea level.", "n1", 3u);
  b.document().elements[note].layer = types::ContentLayer::Footnote;
  const std::uint32_t header = b.push_simple(ElementKind::of(ElementTag::Paragraph), "Running header", 3u);
  b.document().elements[header].layer = types::ContentLayer::Header;
  b.document().push_uri({"https://example.org/a", std::string("first"), 1u, types::UriKind::Hyperlink});
  b.document().push_uri({"https://example.org/a", std::string("again"), 2u, types::UriKind::Hyperlink});
  b.document().push_uri({"https://example.org/a", std::nullopt, 2u, types::UriKind::Image});
  b.document().formulas.push_back({"$x + y$", std::nullopt, 2u});
  return std::move(b).build();
}

}  // namespace zembra::testing
