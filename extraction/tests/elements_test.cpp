#include <gtest/gtest.h>

#include "support/internal_sample.hpp"

#include <string>

#include "zembra/extraction/elements.hpp"
#include "zembra/extraction/image_kind.hpp"
#include "zembra/extractors/annotation_utils.hpp"
#include "zembra/types/internal_builder.hpp"

namespace zembra::extraction::elements {
namespace {

std::string summary(const std::vector<Element>& elements) {
  static constexpr const char* kTypes[] = {"title", "narrative", "heading", "item", "table", "image", "break",
                                           "code", "formula", "quote", "footer", "header"};
  std::string out;
  for (const Element& element : elements) {
    out += std::string(kTypes[static_cast<int>(element.element_type)]) + "@" +
           std::to_string(element.metadata.page_number.value_or(0)) + "#" +
           std::to_string(element.metadata.element_index.value_or(99)) + ":" + element.text;
    for (const auto& [key, value] : element.metadata.additional) out += " {" + key + "=" + value + "}";
    out += "\n";
  }
  return out;
}

TEST(ElementIds, FollowTheTextHash) {
  EXPECT_EQ(generate_element_id("Hello", ElementType::NarrativeText, std::nullopt), "elem-f0a854096d8ccd1e");
  EXPECT_EQ(generate_element_id("Hello", ElementType::NarrativeText, 2u), "elem-f0a854096d8ccd1f");
  EXPECT_EQ(generate_element_id("Hello", ElementType::NarrativeText, 1u), "elem-f0a854096d8ccd1e");
}

TEST(ListDetection, SingleLines) {
  struct Row {
    const char* text;
    std::optional<ListType> type;
    std::uint32_t indent = 0;
  };
  const Row rows[] = {
      {"- a", ListType::Bullet},           {"* b", ListType::Bullet},
      {"\u2022", ListType::Bullet},        {"-x", std::nullopt},
      {"1. apples", ListType::Numbered},   {"12. Apples", std::nullopt},
      {"12. Apples\n13. Pears", ListType::Numbered},
      {"123. x", std::nullopt},            {"a. first", ListType::Lettered},
      {"ab. x", std::nullopt},             {"    plain", ListType::Indented, 2},
      {"  - b", ListType::Bullet, 1},      {"1.", std::nullopt},
      {"1. ", ListType::Numbered},         {"12. Apples\n\n13. Pears", std::nullopt},
  };
  for (const Row& row : rows) {
    const std::vector<ListItemMetadata> items = detect_list_items(row.text);
    if (!row.type) {
      EXPECT_TRUE(items.empty()) << row.text;
      continue;
    }
    ASSERT_FALSE(items.empty()) << row.text;
    EXPECT_EQ(items[0].list_type, *row.type) << row.text;
    EXPECT_EQ(items[0].indent_level, row.indent) << row.text;
    EXPECT_EQ(items[0].start, 0u);
  }
  const auto items = detect_list_items("x\r\n- y\r\nz");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].start, 3u);
  EXPECT_EQ(items[0].end, 6u);
}

TEST(ContentTransform, PlainTextBecomesTypedElements) {
  EXPECT_EQ(normalize_line_endings("a\r\nb\rc").view(), "a\nb\nc");
  EXPECT_FALSE(normalize_line_endings("a\nb").is_owned());

  std::vector<Element> out;
  process_content(out, "Intro para.\n- one\n- two\nOutro para.", 4, std::nullopt);
  EXPECT_EQ(summary(out),
            "narrative@4#0:Intro para.\n"
            "item@4#1:- one {indent_level=0} {list_type=Bullet}\n"
            "item@4#2:- two {indent_level=0} {list_type=Bullet}\n"
            "narrative@4#3:Outro para.\n");

  out.clear();
  add_paragraphs_with_classification(
      out, "### Deep\n\n####### seven\n\n[Image: a chart]\n\n[Image: ]\n\n[Image: x\ny]\n\n2. Methods\n\n2. methods\n\n# Top",
      1, std::string("doc"));
  EXPECT_EQ(summary(out),
            "heading@1#0:Deep {heading_level=3}\n"
            "narrative@1#1:####### seven\n"
            "image@1#2:[Image: a chart] {image_description=a chart}\n"
            "image@1#3:[Image: ] {image_description=}\n"
            "narrative@1#4:[Image: x\ny]\n"
            "heading@1#5:2. Methods {heading_level=1}\n"
            "narrative@1#6:2. methods\n"
            "title@1#7:Top {heading_level=1}\n");
  EXPECT_EQ(out[0].metadata.filename, "doc");

  out.clear();
  add_paragraphs(out, "a\r\n\r\nb\n\n  \n\nc", 2, std::nullopt);
  EXPECT_EQ(summary(out), "narrative@2#0:a\nnarrative@2#1:b\nnarrative@2#2:c\n");
  out.clear();
  add_paragraphs(out, " \n\n ", 2, std::nullopt);
  EXPECT_TRUE(out.empty());
}

TEST(ContentTransform, PagesTablesImagesAndHierarchy) {
  types::PageHierarchy headings_only;
  headings_only.blocks.push_back({"Top", 12.0f, "h1", std::array<float, 4>{1, 2, 3, 4}});
  std::vector<Element> out;
  EXPECT_FALSE(process_hierarchy(out, headings_only, 1, std::nullopt));
  EXPECT_EQ(summary(out), "title@1#0:Top {font_size=12} {heading_level=1} {level=h1}\n");
  EXPECT_EQ(out[0].metadata.coordinates, (types::BoundingBox{1, 2, 3, 4}));

  types::ExtractedDocument document;
  document.content = "ignored";
  document.images = std::vector<types::ExtractedImage>(1);
  (*document.images)[0].format = "png";
  document.pages.emplace();
  for (std::uint32_t p = 1; p <= 3; ++p) {
    types::PageContent page;
    page.page_number = p;
    page.content = "text " + std::to_string(p);
    if (p == 2) {
      page.tables.push_back(std::make_shared<const types::Table>(testing::make_table({{"a", "b"}, {"c"}}, "", 2)));
      page.image_indices = {0, 5};
      page.hierarchy = types::PageHierarchy{1, {{"Body block", 10.5f, "p", std::nullopt}}};
    }
    document.pages->push_back(std::move(page));
  }
  EXPECT_EQ(summary(transform_extraction_result_to_elements(document)),
            "narrative@1#0:text 1\n"
            "break@1#1:--- PAGE BREAK (page 1 \u2192 2) ---\n"
            "narrative@2#2:Body block {font_size=10.5}\n"
            "table@2#3:a\tb\nc\n"
            "image@2#4:Image: png (0x0) {format=png} {image_index=0}\n"
            "break@2#5:--- PAGE BREAK (page 2 \u2192 3) ---\n"
            "narrative@3#6:text 3\n");

  document.pages->clear();
  EXPECT_TRUE(transform_extraction_result_to_elements(document).empty());
  document.pages.reset();
  document.tables = {testing::make_table({{"x"}}), types::Table{}};
  (*document.images)[0].page_number = 3;
  (*document.images)[0].width = 4;
  EXPECT_EQ(summary(transform_extraction_result_to_elements(document)),
            "narrative@1#0:ignored\ntable@1#1:x\ntable@1#2:\nimage@3#3:Image: png (4x0) {format=png} {width=4}\n");

  // The internal document, when held, is the only source.
  types::InternalDocumentBuilder b("md");
  b.push_heading(1, "One");
  b.push_heading(2, "Two");
  b.push_quote_start();
  b.push_simple(types::ElementKind::of(types::ElementTag::Paragraph), "   ");
  b.push_quote_end();
  b.push_simple(types::ElementKind::table(9), "own text");
  b.push_page_break();
  document.internal_document = std::move(b).build();
  EXPECT_EQ(summary(transform_extraction_result_to_elements(document)),
            "title@0#0:One\nheading@0#1:Two\ntable@0#2:own text\nbreak@0#3:\n");

  EXPECT_TRUE(is_page_text_blank(""));
  EXPECT_TRUE(is_page_text_blank(" a \u00A0 b \u3000"));
  EXPECT_FALSE(is_page_text_blank("abc"));
}

TEST(ImageKind, FormatDetection) {
  const auto detect = [](std::string_view bytes) {
    return image_kind::detect_image_format(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  std::string emf(44, '\0');
  emf[0] = 1;
  emf.replace(40, 4, " EMF");
  const std::pair<std::string, std::string_view> rows[] = {
      {"BM", "bmp"}, {"\x89PN", "unknown"}, {"GIF89a", "gif"}, {"<?xml version", "svg"}, {"<svg>", "svg"},
      {"RIFF1234WEB", "unknown"}, {"RIFF1234WEBP", "webp"}, {"", "unknown"}, {"\xFF\xD8\xFF\xE0", "jpeg"},
      {"\x89PNG", "png"}, {std::string("II*\0", 4), "tiff"}, {std::string("MM\0*", 4), "tiff"},
      {"\xD7\xCD\xC6\x9A", "wmf"}, {emf, "emf"}, {emf.substr(0, 43), "unknown"},
  };
  for (const auto& [bytes, format] : rows) EXPECT_EQ(detect(bytes), format) << bytes;
}

TEST(ImageKind, Classification) {
  using types::ImageKind;
  struct Row {
    std::optional<std::uint32_t> w, h;
    const char* format;
    std::optional<std::string_view> colorspace;
    std::optional<std::uint32_t> bits;
    bool mask;
    ImageKind kind;
    float confidence;
  };
  const Row rows[] = {
      {0, 0, "png", std::nullopt, std::nullopt, true, ImageKind::Mask, 0.95f},
      {0, 10, "png", std::nullopt, std::nullopt, false, ImageKind::Unknown, 0.0f},
      {std::nullopt, std::nullopt, "png", std::nullopt, std::nullopt, false, ImageKind::Icon, 0.85f},
      {32, 32, "png", std::nullopt, std::nullopt, false, ImageKind::Icon, 0.85f},
      {40, 20, "png", std::nullopt, std::nullopt, false, ImageKind::Decoration, 0.65f},
      {100, 10, "png", std::nullopt, std::nullopt, false, ImageKind::Decoration, 0.8f},
      {64, 64, "png", std::nullopt, std::nullopt, false, ImageKind::Unknown, 0.5f},
      {2000, 1000, "jpeg", std::nullopt, std::nullopt, false, ImageKind::Photograph, 0.85f},
      {800, 800, "jpeg", std::nullopt, std::nullopt, false, ImageKind::Unknown, 0.5f},
      {300, 300, "png", "Gray", 1u, false, ImageKind::TextBlock, 0.75f},
      {300, 300, "png", "Gray", 8u, false, ImageKind::Unknown, 0.5f},
      {300, 300, "png", "CMYK", 8u, false, ImageKind::Photograph, 0.7f},
      {300, 300, "flate", "Indexed", std::nullopt, false, ImageKind::Diagram, 0.65f},
      {300, 300, "ccitt", std::nullopt, std::nullopt, false, ImageKind::Mask, 0.85f},
      {4, 5, "png", std::nullopt, std::nullopt, false, ImageKind::Unknown, 0.5f},
  };
  for (const Row& row : rows) {
    const auto [kind, confidence] = image_kind::classify({}, row.format, row.w, row.h, row.colorspace, row.bits, row.mask);
    EXPECT_EQ(kind, row.kind) << row.w.value_or(0) << "x" << row.h.value_or(0) << " " << row.format;
    EXPECT_EQ(confidence, row.confidence);
  }
}

TEST(AnnotationTrimming, SpansFollowTheTrimmedText) {
  struct Span {
    std::uint32_t start, end;
    int kind;
    bool operator==(const Span&) const = default;
  };
  // "  hello  ": two bytes of leading white space, five bytes remain.
  const std::vector<Span> spans{{0, 1, 0}, {1, 4, 1}, {3, 9, 2}, {7, 9, 3}, {4, 4, 4}, {2, 7, 5}};
  EXPECT_EQ(extractors::annotation_utils::adjust_annotations_for_trim(spans, 2, 5),
            (std::vector<Span>{{0, 2, 1}, {1, 5, 2}, {0, 5, 5}}));
  EXPECT_EQ(extractors::annotation_utils::adjust_annotations_for_trim(std::vector<Span>{{0, 3, 1}, {1, 1, 2}}, 0, 3),
            (std::vector<Span>{{0, 3, 1}}));
}

}  // namespace
}  // namespace zembra::extraction::elements
