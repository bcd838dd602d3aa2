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

}  // namespace
}  // namespace zembra::extraction::derive
