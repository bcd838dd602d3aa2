#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/internal_sample.hpp"
#include "zembra/codec/json_writer.hpp"
#include "zembra/extraction/derive.hpp"
#include "zembra/extraction/elements.hpp"
#include "zembra/rendering/plain.hpp"

namespace zembra::extraction::derive {
namespace {

using core::config::OutputFormat;
using types::ElementKind;
using types::ElementTag;
using types::InternalDocument;
using types::InternalElement;

std::string page_summary(const std::vector<types::PageContent>& pages) {
  std::string out;
  for (const types::PageContent& page : pages) {
    out += "[" + std::to_string(page.page_number) + " tables=" + std::to_string(page.tables.size()) + " images=";
    for (std::uint32_t index : page.image_indices) out += std::to_string(index) + ",";
    out += "]\n" + page.content + "\n";
  }
  return out;
}

TEST(Derivation, AllElementKindsGiveGoldenContent) {
  ExtractedDocument result = derive_extraction_result(testing::all_kinds_document(), false, OutputFormat());
  EXPECT_EQ(result.content,
            "Field Notes\n\nGetting Started\nWater boils at $$100$$ degrees.\n\nfirst item\n2. second item\n"
            "print(1)\n\n$$E = mc^2$$\n\n\nOverview\n\nTerm: Its meaning\n\nCareful\n\nCareful\n\n<b>raw</b>\n\n"
            "author: Ada\nyear: 1843\n\n  A quoted line.\n\nLovelace 1843\n\nName Value\npi $$\\pi$$\n\na|b c\n\n"
            "[Image: a chart]\n\nscanned words\n\nocr line\n\n\nThe boiling point at sea level.");
  EXPECT_EQ(result.mime_type, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  EXPECT_FALSE(result.formatted_content);
  EXPECT_FALSE(result.document);
}

TEST(Derivation, AllElementKindsGiveGoldenPages) {
  ExtractedDocument result = derive_extraction_result(testing::all_kinds_document(), false, OutputFormat());
  ASSERT_TRUE(result.pages);
  EXPECT_EQ(page_summary(*result.pages),
            "[1 tables=0 images=]\nField Notes\n\nGetting Started\n\nWater boils at $$100$$ degrees.\n\n1\n\n"
            "first item\n\nsecond item\n\nprint(1)\n\n$$E = mc^2$$\n"
            "[2 tables=1 images=]\nOverview\n\nTerm\n\nIts meaning\n\nCareful\n\n<b>raw</b>\n\n"
            "author: Ada\nyear: 1843\n\nA quoted line.\n\nLovelace 1843\n"
            "[3 tables=1 images=0,1,]\nCheck this.\n\nc\n\nocr line\n");
  // Pages share one copy of each table.
  EXPECT_EQ((*result.pages)[1].tables[0]->cells, result.tables[0].cells);
}

TEST(Derivation, AllElementKindsGiveGoldenTablesLinksFormulasAndOcr) {
  ExtractedDocument result = derive_extraction_result(testing::all_kinds_document(), false, OutputFormat());
  ASSERT_EQ(result.tables.size(), 2u);
  EXPECT_EQ(result.tables[0].markdown, "| Name | Value |\n| --- | --- |\n| pi | $$\\pi$$ |\n");
  EXPECT_EQ(result.tables[0].page_number, 2u);
  EXPECT_EQ(result.tables[1].markdown, "| a\\|b | c |\n| --- | --- |\n");
  ASSERT_TRUE(result.uris);
  ASSERT_EQ(result.uris->size(), 2u);  // the same url and kind once; another kind stays
  EXPECT_EQ((*result.uris)[0].label, "first");
  EXPECT_EQ((*result.uris)[1].kind, types::UriKind::Image);
  std::string formulas;
  for (const types::Formula& formula : result.formulas) {
    formulas += formula.latex + "@" + (formula.page ? std::to_string(*formula.page) : "-") + ";";
  }
  EXPECT_EQ(formulas, "$x + y$@2;E = mc^2@1;\\pi@2;");
  ASSERT_TRUE(result.ocr_elements);
  ASSERT_EQ(result.ocr_elements->size(), 1u);
  EXPECT_EQ((*result.ocr_elements)[0].text, "ocr line");
  EXPECT_EQ((*result.ocr_elements)[0].page_number, 3u);
  EXPECT_EQ((*result.ocr_elements)[0].confidence.recognition, 0.8);
  ASSERT_TRUE(result.images);
  EXPECT_EQ(result.images->size(), 2u);
  // The footnote and comment keys resolve; nothing is reported.
  EXPECT_TRUE(result.processing_warnings.empty());
}

TEST(Derivation, AllElementKindsGiveGoldenElementList) {
  InternalDocument document = testing::all_kinds_document();
  document.metadata.title = "notes.docx";
  std::string out;
  for (const types::Element& element : elements::convert_internal_elements_to_elements(document, document.metadata.title)) {
    out += element.element_id + " " + std::to_string(static_cast<int>(element.element_type)) + " " +
           std::to_string(element.metadata.page_number.value_or(0)) + " " +
           std::to_string(element.metadata.element_index.value_or(99)) + " " + element.text;
    for (const auto& [key, value] : element.metadata.additional) out += " {" + key + "=" + value + "}";
    EXPECT_EQ(element.metadata.filename, "notes.docx");
    out += "\n";
  }
  // Element ids follow the 64-bit text hash (checked against an independent computation for the
  // title, the page break and the second table).
  EXPECT_EQ(out,
            "elem-3cdb8514cb3bf54e 0 1 0 Field Notes\n"
            "elem-379fbe0f8a58044 0 1 1 Getting Started\n"
            "elem-9061b5a5c01cd213 1 1 2 Water boils at $$100$$ degrees.\n"
            "elem-f0a84fe23fa7d55f 1 1 3 1\n"
            "elem-3a720eb3f4bbf6df 3 1 4 first item\n"
            "elem-4e84d2b13e121d23 3 1 5 second item {list_marker=2.}\n"
            "elem-35d07210fae400fe 7 1 6 print(1) {language=python}\n"
            "elem-96b482dee732378f 8 1 7 $$E = mc^2$$\n"
            "elem-76226899d62c9fc1 6 0 8 \n"
            "elem-f2bbf60b4a70ddf8 1 2 9 Overview {title=Overview}\n"
            "elem-f0a8500a01c933c5 1 2 10 Term\n"
            "elem-f8ecbffc83c87c2c 1 2 11 Its meaning\n"
            "elem-f0b6d7b24f466fa5 1 2 12 Careful {kind=warning} {title=Careful}\n"
            "elem-e295e3ebc9402a72 1 2 13 <b>raw</b> {format=html}\n"
            "elem-2a87875b49b5e8cb 1 2 14 author: Ada\nyear: 1843 {author=Ada} {year=1843}\n"
            "elem-32a4ed2d2dca6210 1 2 15 A quoted line.\n"
            "elem-83e689b1e8b13b14 1 2 16 Lovelace 1843\n"
            "elem-740090e1da371ca4 4 2 17 Name\tValue\npi\t$$\\pi$$\n"
            "elem-4cfae95c8646de0 4 3 18 a|b\tc\n"
            "elem-7e756506d1138bbb 5 3 19 Image: png (640x480)\n"
            "elem-d7b6269700953b5c 5 3 20 Image: jpeg (0x0)\n"
            "elem-51e80b9dd0f08f3a 1 3 21 Check this.\n"
            "elem-f0a84fe23fd9e1af 1 3 22 c\n"
            "elem-f38548407b60c11c 1 3 23 ocr line\n"
            "elem-b046fd7d564c6b37 1 3 24 The boiling point at sea level.\n"
            "elem-c029bbcd19b8f8a4 1 3 25 Running header\n");
}

TEST(Derivation, MathDelimiters) {
  const std::pair<const char*, const char*> rows[] = {
      {"  $x^2$  ", "x^2"}, {"$$a+b$$", "a+b"}, {"\\[ a \\]", "a"}, {"$a$ and $b$", "$a$ and $b$"},
      {"$a\\$b$", "a\\$b"}, {"$$", "$$"}, {"$x", "$x"}, {"$ $", ""}, {"$$ $$", ""},
  };
  for (const auto& [text, inner] : rows) EXPECT_EQ(strip_math_delimiters(text), inner) << text;
  EXPECT_EQ(normalized_latex("$$ a\u00A0+ b\u3000 $$"), "a+b");
  EXPECT_TRUE(contains_unescaped("a$b", "$"));
  EXPECT_FALSE(contains_unescaped("a\\$b", "$"));
}

TEST(Derivation, RelationshipWarnings) {
  const auto warning_for = [](std::vector<std::string> keys) {
    InternalDocument document = InternalDocument::create("md");
    document.elements.push_back(InternalElement::make(ElementKind::of(ElementTag::FootnoteRef), "1"));
    document.elements.back().anchor = "target";  // a reference's anchor is no target
    for (std::string& key : keys) document.relationships.push_back({std::move(key), 0, types::RelationshipKind::FootnoteReference});
    resolve_relationships(document);
    resolve_relationships(document);
    EXPECT_LE(document.warnings.size(), 1u);
    return document.warnings.empty() ? std::string() : document.warnings[0].message;
  };
  EXPECT_EQ(warning_for({"b", "a", "b"}),
            "2 cross-reference target(s) could not be resolved and were dropped from the document structure: a, b");
  std::vector<std::string> twelve;
  for (char c = 'l'; c >= 'a'; --c) twelve.push_back(std::string(1, c));
  EXPECT_EQ(warning_for(twelve),
            "12 cross-reference target(s) could not be resolved and were dropped from the document structure: a, b, c, "
            "d, e, f, g, h, i, j (and 2 more)");
  EXPECT_EQ(warning_for({"target"}).substr(0, 2), "1 ");

  InternalDocument document = InternalDocument::create("md");
  document.elements.push_back(InternalElement::make(ElementKind::of(ElementTag::FootnoteRef), "1"));
  document.elements.back().anchor = "n";
  document.elements.push_back(InternalElement::make(ElementKind::of(ElementTag::FootnoteDefinition), "x"));
  document.elements.back().anchor = "n";
  document.relationships.push_back({std::string("n"), 0, types::RelationshipKind::FootnoteReference});
  resolve_relationships(document);
  EXPECT_EQ(std::get<std::uint32_t>(document.relationships[0].target), 1u);
}

TEST(Derivation, FormulaKeys) {
  struct Row {
    const char* element_text;
    std::optional<std::uint32_t> page;
    bool bbox;
    bool added;
  };
  const Row rows[] = {
      {"x+y", 2u, false, false}, {"x+y", 3u, false, true}, {"$$ $$", 3u, false, false},
      {"x + y", std::nullopt, false, false}, {"x+y", std::nullopt, true, true}, {"q", std::nullopt, false, true},
  };
  for (const Row& row : rows) {
    InternalDocument document = InternalDocument::create("tex");
    document.formulas.push_back({"$x + y$", std::nullopt, 2u});
    InternalElement element = InternalElement::make(ElementKind::of(ElementTag::Formula), row.element_text);
    element.page = row.page;
    if (row.bbox) element.bbox = types::BoundingBox{1, 2, 3, 4};
    document.elements.push_back(std::move(element));
    for (bool structure : {false, true}) {
      const ExtractedDocument result = derive_extraction_result(document, structure, OutputFormat());
      EXPECT_EQ(result.formulas.size(), row.added ? 2u : 1u) << row.element_text;
    }
  }
}

TEST(Derivation, MimeTypesOutputFormatsAndSideLists) {
  EXPECT_EQ(mime_type_for_source_format("yml"), "application/yaml");
  EXPECT_EQ(mime_type_for_source_format("YML"), "application/octet-stream");
  EXPECT_EQ(mime_type_for_source_format(""), "application/octet-stream");
  InternalDocument pdf = InternalDocument::create("docx");
  pdf.mime_type = "application/pdf";
  EXPECT_EQ(derive_extraction_result(pdf, false, OutputFormat()).mime_type, "application/pdf");

  InternalDocument plain = InternalDocument::create("text");
  plain.prerendered_content = "abc";
  plain.metadata.output_format = "markdown";
  plain.metadata.additional.insert_or_assign(std::string("extraction_method"), codec::JsonValue("OCR"));
  const ExtractedDocument plain_result = derive_extraction_result(plain, false, OutputFormat());
  EXPECT_EQ(plain_result.content, "abc");
  EXPECT_FALSE(plain_result.formatted_content);
  EXPECT_FALSE(plain_result.extraction_method);
  EXPECT_FALSE(plain_result.uris);
  EXPECT_FALSE(plain_result.ocr_elements);
  EXPECT_FALSE(plain_result.pages);

  plain.metadata.additional.insert_or_assign(std::string("extraction_method"), codec::JsonValue("mixed"));
  plain.ocr_elements.emplace();
  plain.dropped_uri_count = 5;
  const ExtractedDocument custom = derive_extraction_result(plain, false, OutputFormat::custom("fancy"));
  EXPECT_EQ(custom.extraction_method, types::ExtractionMethod::Mixed);
  ASSERT_TRUE(custom.ocr_elements);
  EXPECT_TRUE(custom.ocr_elements->empty());
  EXPECT_FALSE(custom.formatted_content);
  ASSERT_EQ(custom.processing_warnings.size(), 2u);
  EXPECT_EQ(custom.processing_warnings[0].source, "output-format");
  EXPECT_EQ(custom.processing_warnings[0].message,
            "requested output format 'fancy' has no registered renderer (Plugin error in 'fancy': Renderer 'fancy' "
            "not registered); returned plain text instead");
  EXPECT_EQ(custom.processing_warnings[1].message,
            "Collected the first 100000 of 100005 URIs; 5 were dropped at the per-document limit and are missing "
            "from the result");
}

TEST(Derivation, PagesFromElements) {
  const auto element = [](ElementKind kind, const char* text, std::optional<std::uint32_t> page) {
    InternalElement e = InternalElement::make(kind, text);
    e.page = page;
    return e;
  };
  InternalDocument document = InternalDocument::create("pdf");
  document.tables.push_back(testing::make_table({{"t"}}, "| t |", 2));
  document.elements.push_back(element(ElementKind::of(ElementTag::Paragraph), "on three", 3u));
  document.elements.push_back(element(ElementKind::of(ElementTag::Paragraph), "A", 1u));
  document.elements.push_back(element(ElementKind::list_start(false), "", 1u));
  document.elements.push_back(element(ElementKind::list_item(false), "B", 1u));
  document.elements.push_back(element(ElementKind::of(ElementTag::ListEnd), "", 1u));
  document.elements.push_back(element(ElementKind::table(0), "", 2u));
  document.elements.push_back(element(ElementKind::table(0), "", 2u));
  document.elements.push_back(element(ElementKind::of(ElementTag::Paragraph), "head", 4u));
  document.elements.back().layer = types::ContentLayer::Header;
  const auto pages = build_pages(document);
  ASSERT_TRUE(pages);
  EXPECT_EQ(page_summary(*pages), "[1 tables=0 images=]\nA\n\nB\n[2 tables=2 images=]\n\n[3 tables=0 images=]\non three\n"
                                  "[4 tables=0 images=]\n\n");
  EXPECT_EQ((*pages)[1].tables[0], (*pages)[1].tables[1]);

  // Re-rendering a page: its own elements, its tables renumbered and held once; a page no
  // element carries and a rendering that comes out empty keep their text.
  std::vector<types::PageContent> given = *pages;
  given.push_back({});
  given.back().page_number = 7;
  given.back().content = "kept";
  static std::string seen;
  const auto probe = [](const InternalDocument& single) {
    seen += std::to_string(single.tables.size()) + "/" + std::to_string(single.elements.size()) + ";";
    return single.elements.size() == 1 && single.elements[0].layer == types::ContentLayer::Header
               ? std::string()
               : "R" + rendering::plain::render_plain(single);
  };
  const auto rendered = apply_page_content_format(given, document, probe);
  EXPECT_EQ(seen, "0/4;1/2;0/1;0/1;");
  EXPECT_EQ(rendered[0].content, "RA\n\nB");
  EXPECT_EQ(rendered[1].content, "Rt\n\nt");
  EXPECT_EQ(rendered[3].content, "");
  EXPECT_EQ(rendered[4].content, "kept");
}

}  // namespace
}  // namespace zembra::extraction::derive
