#include <gtest/gtest.h>

#include "support/internal_sample.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "zembra/types/internal_builder.hpp"

namespace zembra::types {
namespace {

// The first 12 hex digits of `b3sum` over the bytes of kind name, text, page and index.
std::string b3sum_id(std::string_view kind, std::string_view text, std::optional<std::uint32_t> page,
                     std::uint32_t index) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("zembra-ie-" + std::to_string(::getpid()) + ".bin");
  {
    std::ofstream file(path, std::ios::binary);
    file << kind << text;
    const std::uint32_t page_value = page.value_or(0xFFFFFFFF);
    for (std::uint32_t value : {page_value, index}) {
      for (int shift = 0; shift < 32; shift += 8) file.put(static_cast<char>(value >> shift));
    }
  }
  std::string output;
  if (FILE* pipe = ::popen(("b3sum --no-names " + path.string()).c_str(), "r")) {
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  std::filesystem::remove(path);
  return "ie-" + output.substr(0, 12);
}

TEST(InternalElementId, MatchesB3sum) {
  struct Row {
    ElementKind kind;
    std::string text;
    std::optional<std::uint32_t> page;
    std::uint32_t index;
  };
  const Row rows[] = {
      {ElementKind::of(ElementTag::Paragraph), "abc", std::nullopt, 0},
      {ElementKind::of(ElementTag::Paragraph), "abc", 1u, 0},
      {ElementKind::heading(3), "Über Größe", 7u, 41},
      {ElementKind::of(ElementTag::DefinitionDescription), "", std::nullopt, 0xFFFFFFFE},
      {ElementKind::ocr_text(OcrElementLevel::Word), std::string(2000, 'x'), 0u, 123456},
  };
  for (const Row& row : rows) {
    const std::string expected = b3sum_id(row.kind.name(), row.text, row.page, row.index);
    ASSERT_EQ(expected.size(), 15u) << "b3sum did not run";
    EXPECT_EQ(InternalElementId::generate(row.kind.name(), row.text, row.page, row.index).text(), expected)
        << row.kind.name();
  }
  // The payload is not hashed: headings of two levels share an id.
  EXPECT_EQ(InternalElement::make(ElementKind::heading(1), "x").id, InternalElement::make(ElementKind::heading(2), "x").id);
}

TEST(InternalDocumentBuilder, HeadingSlugsAndDepths) {
  const std::pair<const char*, const char*> slugs[] = {
      {"Hello, World!", "hello-world"}, {"  --Intro--  ", "intro"}, {"!!!", ""},
      {"", ""}, {"Über Größe", "über-größe"}, {"İstanbul 2024", "i\u0307stanbul-2024"},
  };
  for (const auto& [text, slug] : slugs) EXPECT_EQ(heading_slug(text), slug) << text;

  InternalDocumentBuilder b("md");
  b.push_heading(3, "Deep");
  b.start_list(false);
  b.start_list(true);
  b.push_heading(1, "Inside");
  b.push_heading(0, "Zero");
  b.end_list();
  b.end_list();
  b.end_list();  // unbalanced: stays at 0
  b.push_page_break();
  const InternalDocument document = std::move(b).build();
  std::vector<std::uint16_t> depths;
  for (const InternalElement& element : document.elements) depths.push_back(element.depth);
  EXPECT_EQ(depths, (std::vector<std::uint16_t>{2, 0, 1, 2, 2, 1, 0, 0, 0}));
  EXPECT_EQ(document.elements[0].anchor, "deep");
  EXPECT_EQ(document.elements[4].anchor, "zero");
}

TEST(InternalDocumentBuilder, QuotesCountersAndReferences) {
  InternalDocumentBuilder b("txt");
  b.push_quote_start();
  b.push_quote_start();
  b.push_quote_start();
  b.push_quote_end();
  b.push_quote_end();
  EXPECT_EQ(b.nesting_depth(), 1);
  b.push_page_break();  // advances the counter
  const std::uint32_t ref = b.push_comment_ref("c", "k");
  b.merge_attribute(ref, "x", "1");
  b.merge_attribute(ref, "x", "2");
  b.merge_attribute(99, "x", "1");
  b.set_anchor(99, "nowhere");
  const InternalDocument document = std::move(b).build();
  std::vector<std::uint16_t> depths;
  for (const InternalElement& element : document.elements) depths.push_back(element.depth);
  EXPECT_EQ(depths, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 0, 1}));
  EXPECT_EQ(document.elements[6].id, InternalElementId::generate("comment_ref", "c", std::nullopt, 6));
  ASSERT_EQ(document.relationships.size(), 1u);
  EXPECT_EQ(document.relationships[0].kind, RelationshipKind::FootnoteReference);
  EXPECT_EQ(std::get<std::string>(document.relationships[0].target), "k");
  EXPECT_EQ(document.elements[6].attributes->find(std::string_view("x"))->c_str(), std::string("2"));
  EXPECT_EQ(document.elements.size(), 7u);

  InternalDocumentBuilder same("txt");
  same.push_quote_start();
  EXPECT_EQ(same.document().elements[0].id, document.elements[0].id);
}

TEST(InternalDocumentBuilder, TypedPushes) {
  InternalDocumentBuilder b("txt");
  b.push_admonition("warning", std::nullopt);
  b.push_metadata_block({{"a", "1"}, {"a", "2"}});
  b.push_slide(4, std::nullopt);
  b.push_code("x", std::nullopt);
  const InternalDocument document = std::move(b).build();
  EXPECT_EQ(document.elements[0].text, "warning");
  EXPECT_EQ(document.elements[0].attributes->size(), 1u);
  EXPECT_EQ(document.elements[1].text, "a: 1\na: 2");
  EXPECT_EQ(*document.elements[1].attributes->find(std::string_view("a")), "2");
  EXPECT_EQ(document.elements[2].kind, ElementKind::slide(4));
  EXPECT_FALSE(document.elements[2].attributes);
  EXPECT_FALSE(document.elements[3].attributes);
}

TEST(InternalDocumentBuilder, TablesFromCells) {
  struct Row {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> formulas;
    std::string markdown;
  };
  const Row rows[] = {
      {{{"$$a$$", "x"}, {"$$a$$", "$$ b $$ and $$c$$"}}, {"a", "b", "c"},
       "| $$a$$ | x |\n| --- | --- |\n| $$a$$ | $$ b $$ and $$c$$ |\n"},
      {{{"$$x$$", "$$x$$"}}, {"x"}, "| $$x$$ | $$x$$ |\n| --- | --- |\n"},
      {{{"$$  $$", "$$a", "$$a$$$$b$$"}}, {"a", "b"}, "| $$  $$ | $$a | $$a$$$$b$$ |\n| --- | --- | --- |\n"},
      {{{"A", "B"}, {"1"}}, {}, "| A | B |\n| --- | --- |\n| 1 |  |\n"},
      {{{"a|b", "x\r\ny", "z\r"}}, {}, "| a\\|b | x<br>y | z<br> |\n| --- | --- | --- |\n"},
      {{}, {}, ""},
      {{{}, {}}, {}, ""},
  };
  for (const Row& row : rows) {
    InternalDocumentBuilder b("txt");
    const std::uint32_t index = b.push_table_from_cells(row.rows, row.rows.empty() ? std::nullopt : std::optional(5u));
    const InternalDocument document = std::move(b).build();
    std::vector<std::string> formulas;
    for (const Formula& formula : document.table_formulas) {
      formulas.push_back(formula.latex);
      EXPECT_EQ(formula.page, 5u);
    }
    EXPECT_EQ(formulas, row.formulas);
    ASSERT_EQ(document.tables.size(), 1u);
    EXPECT_EQ(document.tables[0].markdown, row.markdown);
    EXPECT_EQ(document.tables[0].cells, row.rows);
    EXPECT_EQ(document.tables[0].page_number, row.rows.empty() ? 0u : 5u);
    EXPECT_EQ(document.elements[index].kind, ElementKind::table(0));
  }
}

TEST(InternalDocumentBuilder, AppendDocumentShiftsIndices) {
  InternalDocumentBuilder b("ipynb");
  for (int i = 0; i < 3; ++i) b.push_table_from_cells({{"t"}});
  b.document().push_image({});
  b.document().push_image({});
  for (int i = 0; i < 7; ++i) b.push_simple(ElementKind::of(ElementTag::Paragraph), "p");

  InternalDocumentBuilder other("md");
  other.push_footnote_ref("1", "n");
  other.push_table_from_cells({{"u"}});
  other.document().push_image({});
  other.push_simple(ElementKind::image(0), "");
  other.push_simple(ElementKind::image(ElementKind::kNoImage), "");
  other.push_relationship(1, std::uint32_t{2}, RelationshipKind::InternalLink);
  other.add_warning({"md", "dropped"});
  other.document().dropped_uri_count = 4;
  InternalDocument appended = std::move(other).build();
  const InternalElementId first_id = appended.elements[0].id;

  b.append_document(std::move(appended));
  EXPECT_EQ(b.element_counter(), 3u + 7u + 4u);
  InternalDocument document = std::move(b).build();
  ASSERT_EQ(document.elements.size(), 14u);
  EXPECT_EQ(document.elements[10].id, first_id);
  EXPECT_EQ(document.elements[11].kind, ElementKind::table(3));
  EXPECT_EQ(document.elements[12].kind, ElementKind::image(2));
  EXPECT_EQ(document.elements[13].kind, ElementKind::image(ElementKind::kNoImage));
  ASSERT_EQ(document.relationships.size(), 2u);
  EXPECT_EQ(document.relationships[0].source, 10u);
  EXPECT_EQ(std::get<std::string>(document.relationships[0].target), "n");
  EXPECT_EQ(document.relationships[1].source, 11u);
  EXPECT_EQ(std::get<std::uint32_t>(document.relationships[1].target), 12u);
  EXPECT_EQ(document.dropped_uri_count, 4u);
  EXPECT_TRUE(document.warnings.empty());
}

TEST(InternalDocument, UriLimitAttributesAndConversion) {
  InternalDocument document = InternalDocument::create("html");
  for (std::size_t i = 0; i < InternalDocument::kMaxUris + 1; ++i) document.push_uri(testing::make_uri("u"));
  EXPECT_EQ(document.uris.size(), InternalDocument::kMaxUris);
  EXPECT_EQ(document.dropped_uri_count, 1u);

  const auto attrs = [](std::initializer_list<std::pair<const char*, const char*>> entries) {
    ElementAttributes map;
    for (const auto& [key, value] : entries) map.insert_or_assign(std::string(key), std::string(value));
    return map;
  };
  InternalElement element = InternalElement::make(ElementKind::image(0), "");
  EXPECT_FALSE(element.public_attributes());
  EXPECT_TRUE(element.should_render_image_ocr());
  element.attributes = attrs({{"zembra:internal:suppress-image-ocr-render", ""}});
  EXPECT_FALSE(element.public_attributes());
  EXPECT_FALSE(element.should_render_image_ocr());
  element.attributes = attrs({});
  ASSERT_TRUE(element.public_attributes());
  EXPECT_TRUE(element.public_attributes()->empty());
  element.attributes = attrs({{"list_marker", "a)"}, {"zembra:internal:suppress-image-ocr-render", "1"}});
  EXPECT_EQ(element.public_attributes(), attrs({{"list_marker", "a)"}}));
  EXPECT_EQ(element.list_item_source_label(), "a)");

  ExtractedDocument extracted;
  extracted.mime_type = "text/csv";
  EXPECT_FALSE(InternalDocument::from(extracted).prerendered_content);
  extracted.content = "a,b";
  const InternalDocument converted = InternalDocument::from(extracted);
  EXPECT_EQ(converted.prerendered_content, "a,b");
  EXPECT_EQ(converted.source_format, "text/csv");

  InternalDocument copy = converted;
  copy.elements.push_back(InternalElement::make(ElementKind::of(ElementTag::Paragraph), "x"));
  EXPECT_TRUE(converted.elements.empty());
}

}  // namespace
}  // namespace zembra::types
