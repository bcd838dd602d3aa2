#include <gtest/gtest.h>

#include "support/internal_sample.hpp"

#include <re2/re2.h>

#include <string>

#include "zembra/rendering/common.hpp"
#include "zembra/rendering/plain.hpp"
#include "zembra/rendering/registry.hpp"
#include "zembra/types/internal_builder.hpp"

namespace zembra::rendering {
namespace {

using types::ElementKind;
using types::ElementTag;
using types::InternalDocument;
using types::InternalDocumentBuilder;

ElementKind kind(ElementTag tag) { return ElementKind::of(tag); }
types::ElementAttributes attrs(std::initializer_list<std::pair<const char*, const char*>> entries) {
  types::ElementAttributes map;
  for (const auto& [key, value] : entries) map.insert_or_assign(std::string(key), std::string(value));
  return map;
}

TEST(PlainRenderer, EdgeCases) {
  struct Row {
    const char* name;
    void (*build)(InternalDocumentBuilder&);
    const char* expected;
  };
  const Row rows[] = {
      {"empty", [](InternalDocumentBuilder&) {}, ""},
      {"white space only", [](InternalDocumentBuilder& b) { b.push_simple(kind(ElementTag::Paragraph), " \n "); }, ""},
      {"two top headings", [](InternalDocumentBuilder& b) { b.push_heading(1, "A"); b.push_heading(1, "B"); },
       "A\n\nB"},
      {"two deep headings", [](InternalDocumentBuilder& b) { b.push_heading(3, "A"); b.push_heading(3, "B"); },
       "    A\n    B"},
      {"heading then paragraph",
       [](InternalDocumentBuilder& b) { b.push_heading(1, "A"); b.push_simple(kind(ElementTag::Paragraph), "p"); },
       "A\np"},
      {"heading attributes",
       [](InternalDocumentBuilder& b) {
         const auto i = b.push_heading(1, "Intro");
         b.set_attributes(i, attrs({{"xmlns", "x"}, {"id", "intro"}, {"class", ""}, {"data", "d"}}));
       },
       "Intro (data: d, id: intro)"},
      {"indented paragraph and marked item",
       [](InternalDocumentBuilder& b) {
         b.start_list(true);
         b.push_simple(kind(ElementTag::Paragraph), "in list");
         b.push_simple(ElementKind::list_item(true), "item", std::nullopt, std::nullopt, {},
                       attrs({{"list_marker", "1."}}));
         b.end_list();
       },
       "  in list\n\n1. item"},
      {"definition pair",
       [](InternalDocumentBuilder& b) {
         b.push_simple(kind(ElementTag::DefinitionTerm), "t");
         b.push_simple(kind(ElementTag::DefinitionDescription), "d");
         b.push_simple(kind(ElementTag::Paragraph), "p");
       },
       "t: d\n\np"},
      {"code with and without final line feed",
       [](InternalDocumentBuilder& b) { b.push_code("x\n", std::nullopt); b.push_code("x", std::nullopt); b.push_code("", std::nullopt); b.push_simple(kind(ElementTag::Paragraph), "p"); },
       "x\n\nx\n\n\n\np"},
      {"tables: out of range, markdown fallback, blank",
       [](InternalDocumentBuilder& b) {
         b.push_simple(ElementKind::table(5), "");
         b.document().tables.push_back(testing::make_table({}, "| md |"));
         b.push_simple(ElementKind::table(0), "");
         b.document().tables.push_back(testing::make_table({{" "}}));
         b.push_simple(ElementKind::table(1), "   ");
         b.push_simple(kind(ElementTag::Paragraph), "end");
       },
       "| md |\nend"},
      {"image with description and suppressed OCR",
       [](InternalDocumentBuilder& b) {
         types::ExtractedImage image;
         image.description = "cat";
         image.ocr_result = types::ExtractedDocument{};
         image.ocr_result->content = "meow";
         b.document().push_image(image);
         b.push_simple(ElementKind::image(0), "", std::nullopt, std::nullopt, {},
                       attrs({{"zembra:internal:suppress-image-ocr-render", ""}}));
         b.push_simple(ElementKind::image(0), "");
       },
       "[Image: cat]\n\n[Image: cat]\n\nmeow"},
      {"footnotes by layer",
       [](InternalDocumentBuilder& b) {
         b.push_footnote_definition("body note", "a");
         const auto i = b.push_footnote_definition("real note", "b");
         b.document().elements[i].layer = types::ContentLayer::Footnote;
         b.push_simple(kind(ElementTag::Paragraph), "text");
       },
       "text\n\n\nreal note"},
      {"admonition without attributes",
       [](InternalDocumentBuilder& b) { b.push_simple(kind(ElementTag::Admonition), "body"); }, "note\n\nbody"},
      {"metadata block",
       [](InternalDocumentBuilder& b) {
         b.push_simple(kind(ElementTag::MetadataBlock), "title: A: B\nloose\n: x");
         b.push_simple(kind(ElementTag::MetadataBlock), "no pairs");
       },
       "title: A: B\n\nno pairs"},
      {"header and footer layers",
       [](InternalDocumentBuilder& b) {
         const auto h = b.push_simple(kind(ElementTag::Paragraph), "head");
         b.document().elements[h].layer = types::ContentLayer::Header;
         const auto f = b.push_simple(kind(ElementTag::Title), "foot");
         b.document().elements[f].layer = types::ContentLayer::Footer;
       },
       ""},
  };
  for (const Row& row : rows) {
    InternalDocumentBuilder builder("test");
    row.build(builder);
    EXPECT_EQ(plain::render_plain(std::move(builder).build()), row.expected) << row.name;
  }
}

TEST(PlainRenderer, AnnotationBlock) {
  InternalDocument document = InternalDocument::create("pdf");
  document.elements.push_back(types::InternalElement::make(kind(ElementTag::Paragraph), "Body"));
  using types::pdf::PdfAnnotation;
  using types::pdf::PdfAnnotationType;
  const auto annotation = [](PdfAnnotationType type, std::uint32_t page, std::optional<std::string> author,
                             std::optional<std::string> marked, std::optional<std::string> content) {
    PdfAnnotation record;
    record.annotation_type = type;
    record.page_number = page;
    record.author = std::move(author);
    record.marked_text = std::move(marked);
    record.content = std::move(content);
    return record;
  };
  // An empty marked text hides the content; without marked text the content shows.
  document.pdf_annotations = std::vector<PdfAnnotation>{
      annotation(PdfAnnotationType::Highlight, 3, "Ann", "key", std::nullopt),
      annotation(PdfAnnotationType::StrikeOut, 4, "Ann", "", "hidden"),
      annotation(PdfAnnotationType::Text, 1, std::nullopt, std::nullopt, "note"),
  };
  EXPECT_EQ(plain::render_plain(document),
            "Body\n\n\n\nAnnotations:\nHighlight (page 3) by Ann: key\nStrikeOut (page 4) by Ann\nText (page 1): note");
}

TEST(RendererHelpers, FootnoteNumbering) {
  InternalDocumentBuilder b("md");
  b.push_footnote_ref("1", "b");          // 0: first reference, label b
  b.push_footnote_ref("2", "missing");    // 1: no definition
  b.push_footnote_ref("3", "b");          // 2: same label
  b.push_simple(kind(ElementTag::FootnoteRef), "");  // 3: nothing to label it
  b.push_footnote_definition("note b", "b");
  b.push_footnote_definition("unreferenced", "z");
  b.push_footnote_definition("unreferenced again", "z");
  b.push_simple(kind(ElementTag::FootnoteDefinition), "no anchor");
  const common::FootnoteCollector collector(std::move(b).build());
  ASSERT_EQ(collector.footnotes.size(), 3u);
  EXPECT_EQ(collector.footnotes[0].definition_text, "note b");
  EXPECT_EQ(collector.footnotes[1].definition_text, "");
  EXPECT_EQ(collector.footnotes[2].definition_text, "unreferenced");
  EXPECT_EQ(collector.footnotes[2].number, 3u);
  EXPECT_EQ(collector.ref_numbers.at(0), 1u);
  EXPECT_EQ(collector.ref_numbers.at(1), 2u);
  EXPECT_EQ(collector.ref_numbers.at(2), 1u);
  EXPECT_FALSE(collector.ref_numbers.contains(3));
}

struct Span {
  std::uint32_t start, end;
  char mark;
};

TEST(RendererHelpers, AnnotatedTextAndInlineTransforms) {
  const auto render = [](std::string_view text, std::vector<Span> spans) {
    return common::render_annotated_text_with_plain(
        text, spans,
        [](const Span& span, std::string_view, std::string_view plain) {
          return std::string(1, span.mark) + std::string(plain) + std::string(1, span.mark);
        },
        [](std::string_view piece) { return common::escape_html_text(piece); });
  };
  EXPECT_EQ(render("abcdef", {{0, 4, '*'}, {0, 2, '_'}}), "_ab_cdef");
  EXPECT_EQ(render("a<b", {}), "a&lt;b");
  EXPECT_EQ(render("x\xC3\xA9y", {{2, 3, '*'}}), "x\xC3\xA9y");      // start inside é moves to its end: empty
  EXPECT_EQ(render("x\xC3\xA9y", {{0, 2, '*'}}), "*x*\xC3\xA9y");    // end inside é moves back
  EXPECT_EQ(render("abc", {{1, 99, '*'}}), "a*bc*");

  EXPECT_EQ(common::normalize_inline_text("a \n  b").view(), "a b");
  EXPECT_EQ(common::normalize_inline_text("a\tb").view(), "a\tb");
  EXPECT_FALSE(common::normalize_inline_text("a\tb").is_owned());
  EXPECT_EQ(common::normalize_inline_text("x\r\ny").view(), "x y");
  EXPECT_EQ(common::escape_html_text("<a & b>").view(), "&lt;a &amp; b&gt;");
  EXPECT_EQ(common::escape_html_text("\"q\"").view(), "\"q\"");
}

TEST(RendererHelpers, TablesQuotesContainersAndTidyUp) {
  std::string out;
  common::render_table_markdown_into(out, {{}, {}});
  EXPECT_EQ(out, "");
  common::render_table_markdown_into(out, {{"a", "b"}, {"c"}});
  EXPECT_EQ(out, "| a | b |\n| --- | --- |\n| c |  |\n");
  EXPECT_EQ(common::render_table_plain({{"a", "b"}, {}}), "a b\n\n");

  std::string quoted;
  common::push_with_bq(quoted, "one\r\ntwo\n", 2);
  common::push_with_bq(quoted, "\n", 1);
  common::push_with_bq(quoted, "", 1);
  EXPECT_EQ(quoted, "> > one\n> > two\n> \n");

  using common::NestingEntry;
  using common::NestingKind;
  std::vector<NestingEntry> stack{{0, NestingKind::List}, {1, NestingKind::Quote}, {2, NestingKind::List}};
  EXPECT_TRUE(common::handle_container_end(ElementTag::QuoteEnd, stack));
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[1].depth, 2);
  EXPECT_TRUE(common::handle_container_end(ElementTag::GroupEnd, stack));
  EXPECT_EQ(stack.size(), 2u);
  EXPECT_FALSE(common::handle_container_end(ElementTag::Paragraph, stack));

  EXPECT_EQ(common::finalize_output("  \n\n"), "");
  EXPECT_EQ(common::finalize_output("text \n\n"), "text\n");
  const auto entries = common::parse_metadata_entries("title: A: B\n: x\nnone");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (std::pair<std::string_view, std::string_view>("title", "A: B")));
  EXPECT_TRUE(RE2::PartialMatch("Preprint. arXiv:2401.01234v2 [cs.CL] 3 Jan 2024", common::arxiv_watermark_regex()));
  EXPECT_FALSE(RE2::PartialMatch("arXiv:24.1", common::arxiv_watermark_regex()));
}

TEST(RendererRegistry, NamesAndFallbacks) {
  InternalDocumentBuilder b("txt");
  b.push_simple(kind(ElementTag::Paragraph), "hello");
  const InternalDocument document = std::move(b).build();
  const RendererRegistry registry;
  EXPECT_EQ(registry.render("plain", document).value(), plain::render_plain(document));
  for (const char* name : {"Plain", "md"}) {
    const Result<std::string> missing = registry.render(name, document);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind(), ErrorKind::Plugin);
    EXPECT_EQ(missing.error().message(), "Renderer '" + std::string(name) + "' not registered");
  }
  const BuiltinRenderer renderer("plain", &plain::render_plain);
  EXPECT_EQ(renderer.version(), "1.1.0");
  EXPECT_TRUE(renderer.description().empty());
  types::ExtractedDocument extracted;
  extracted.content = "kept as it is";
  EXPECT_EQ(renderer.render_result(extracted).value(), "kept as it is");
  extracted.internal_document = document;
  EXPECT_EQ(renderer.render_result(extracted).value(), "hello");
}

// A renderer known only in the result form gets the derived document with its element list.
TEST(RendererRegistry, ResultOnlyRendererSeesDerivedElements) {
  class CountingRenderer final : public Renderer {
   public:
    std::string_view name() const override { return "count"; }
    std::string version() const override { return "1"; }
    Status initialize() override { return {}; }
    Status shutdown() override { return {}; }
    Result<std::string> render_result(const types::ExtractedDocument& document) const override {
      return std::to_string(document.elements ? document.elements->size() : 0) + ":" + document.content;
    }
  };
  RendererRegistry registry;
  registry.register_renderer("count", {std::make_shared<CountingRenderer>(), nullptr});
  InternalDocumentBuilder b("txt");
  b.push_heading(1, "Title");
  b.push_simple(kind(ElementTag::Paragraph), "body");
  EXPECT_EQ(registry.render("count", std::move(b).build()).value(), "2:Title\nbody");
}

}  // namespace
}  // namespace zembra::rendering
