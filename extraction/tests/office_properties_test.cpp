// Office package properties: the core, extended and custom property parts and the OpenDocument
// meta data read from real ZIP packages, the lookup rules, the heading-pair walk, the typed
// custom values, the failures, and the serialized forms of the two carried records.

#include <string>

#include <gtest/gtest.h>

#include "zembra/codec/codec.hpp"
#include "zembra/office/properties.hpp"
#include "zip_writer.hpp"

namespace zembra::extraction::office_metadata {
namespace {

using testing::build_zip;
using testing::deflated;
using testing::Member;

// Opens a package of the given parts and runs `read` on it.
template <class Read>
auto with_package(const std::vector<Member>& members, Read read, std::uint64_t inflate_limit = 524'288'000) {
  const std::string bytes = build_zip(members);
  IterationBudget budget(10'000'000);
  auto archive = zip::Archive::open(bytes, budget);
  EXPECT_TRUE(archive.ok());
  zip::InflationBudget inflated(inflate_limit);
  return read(Package{*archive, inflated, budget});
}

constexpr std::string_view kCoreHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cp:coreProperties "
    "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">";

std::string core_xml(std::string_view body) {
  return std::string(kCoreHead) + std::string(body) + "</cp:coreProperties>";
}

TEST(OfficeProperties, CorePropertiesAreReadByLocalName) {
  const std::string xml = core_xml(
      "<dc:title>  </dc:title><dc:title>Second</dc:title><dc:subject> Sub &amp; ject </dc:subject>"
      "<dc:creator>Ann</dc:creator><dc:creator> </dc:creator><dc:creator>Bob</dc:creator>"
      "<cp:lastModifiedBy>Cy</cp:lastModifiedBy><cp:revision>3</cp:revision>"
      "<dcterms:created>2024-01-02T03:04:05Z</dcterms:created><cp:contentStatus>Draft</cp:contentStatus>"
      "<dc:language>de-DE</dc:language><cp:lastPrinted>never</cp:lastPrinted>");
  const auto core = with_package({deflated("docProps/core.xml", xml)}, extract_core_properties);
  ASSERT_TRUE(core.ok()) << core.error().to_string();
  EXPECT_EQ(core->title, std::nullopt);  // the first title is blank; later ones are not consulted
  EXPECT_EQ(core->subject, "Sub & ject");
  EXPECT_EQ(core->creator, "Ann; Bob");
  EXPECT_EQ(core->last_modified_by, "Cy");
  EXPECT_EQ(core->revision, "3");
  EXPECT_EQ(core->created, "2024-01-02T03:04:05Z");
  EXPECT_EQ(core->content_status, "Draft");
  EXPECT_EQ(core->language, "de-DE");
  EXPECT_EQ(core->last_printed, "never");
  EXPECT_EQ(core->keywords, std::nullopt);
  EXPECT_EQ(core->modified, std::nullopt);
}

TEST(OfficeProperties, MissingPartsGiveDefaultsAndBrokenOnesGiveParsingErrors) {
  const std::vector<Member> empty = {deflated("word/document.xml", "<w:document/>")};
  EXPECT_EQ(*with_package(empty, extract_core_properties), CoreProperties{});
  EXPECT_EQ(*with_package(empty, extract_docx_app_properties), DocxAppProperties{});
  EXPECT_TRUE(with_package(empty, extract_custom_properties)->empty());
  EXPECT_EQ(*with_package(empty, extract_odt_properties), OdtProperties{});

  struct Broken {
    std::string part;
    std::string prefix;
  };
  const Broken cases[] = {
      {"<!DOCTYPE x [<!ENTITY a \"b\">]>" + core_xml("<dc:title>&a;</dc:title>"), "Failed to parse core.xml: "},
      {core_xml("<dc:title>open"), "Failed to parse core.xml: "},
      {core_xml("<dc:title>\xFF</dc:title>"), "Failed to read core.xml: "},
  };
  Member bad_crc = deflated("docProps/core.xml", core_xml("<dc:title>T</dc:title>"));
  bad_crc.crc ^= 1;
  {
    const auto core = with_package({bad_crc}, extract_core_properties);
    ASSERT_FALSE(core.ok());
    EXPECT_TRUE(core.error().message().starts_with("Failed to read core.xml: ")) << core.error().message();
  }
  // An entry the package cannot open reads as missing; a limit of the extraction keeps its error.
  Member encrypted = deflated("docProps/core.xml", core_xml("<dc:title>T</dc:title>"));
  encrypted.flags = 1;
  EXPECT_EQ(*with_package({encrypted}, extract_core_properties), CoreProperties{});
  const auto over = with_package({deflated("docProps/core.xml", core_xml("<dc:title>T</dc:title>"))},
                                 extract_core_properties, 10);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind(), ErrorKind::Security);

  for (const auto& c : cases) {
    const auto core = with_package({deflated("docProps/core.xml", c.part)}, extract_core_properties);
    ASSERT_FALSE(core.ok()) << c.part;
    EXPECT_EQ(core.error().kind(), ErrorKind::Parsing);
    EXPECT_TRUE(core.error().message().starts_with(c.prefix)) << core.error().message();
    EXPECT_TRUE(core.error().to_string().starts_with("Parsing error: " + c.prefix)) << core.error().to_string();
  }
}

TEST(OfficeProperties, AppPropertiesConvertNumbersAndFlagsStrictly) {
  const std::string xml =
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
      "<Application>Microsoft Office Word</Application><Template>Normal.dotm</Template>"
      "<Pages> 12 </Pages><Words>1,234</Words><Characters>2.5</Characters>"
      "<CharactersWithSpaces>2147483648</CharactersWithSpaces><Lines>-2147483648</Lines><Paragraphs>+7</Paragraphs>"
      "<TotalTime>x</TotalTime><ScaleCrop>TRUE</ScaleCrop><LinksUpToDate>1</LinksUpToDate>"
      "<SharedDoc> false </SharedDoc></Properties>";
  const auto app = with_package({deflated("docProps/app.xml", xml)}, extract_docx_app_properties);
  ASSERT_TRUE(app.ok()) << app.error().to_string();
  EXPECT_EQ(app->application, "Microsoft Office Word");
  EXPECT_EQ(app->template_, "Normal.dotm");
  EXPECT_EQ(app->pages, 12);
  EXPECT_EQ(app->words, std::nullopt);
  EXPECT_EQ(app->characters, std::nullopt);
  EXPECT_EQ(app->characters_with_spaces, std::nullopt);
  EXPECT_EQ(app->lines, -2147483648);
  EXPECT_EQ(app->paragraphs, 7);
  EXPECT_EQ(app->total_time, std::nullopt);
  EXPECT_EQ(app->scale_crop, true);
  EXPECT_EQ(app->links_up_to_date, std::nullopt);
  EXPECT_EQ(app->shared_doc, false);
  EXPECT_EQ(app->hyperlinks_changed, std::nullopt);
}

std::string heading_xml(std::string_view pairs, std::string_view titles) {
  return "<Properties xmlns:vt=\"urn:vt\"><HeadingPairs><vt:vector>" + std::string(pairs) +
         "</vt:vector></HeadingPairs><TitlesOfParts><vt:vector>" + std::string(titles) +
         "</vt:vector></TitlesOfParts></Properties>";
}

std::string pair(std::string_view name, std::string_view count) {
  return "<vt:variant><vt:lpstr>" + std::string(name) + "</vt:lpstr></vt:variant><vt:variant><vt:i4>" +
         std::string(count) + "</vt:i4></vt:variant>";
}

std::string titles(std::initializer_list<std::string_view> names) {
  std::string out;
  for (auto name : names) out += "<vt:lpstr>" + std::string(name) + "</vt:lpstr>";
  return out;
}

TEST(OfficeProperties, TitlesAreTakenFromTheirHeading) {
  struct Case {
    std::string xml;
    std::string_view needle;
    std::vector<std::string> expected;
  };
  const std::string s1s2r1 = titles({"S1", "S2", "R1"});
  const Case cases[] = {
      {heading_xml(pair("Worksheets", "2") + pair("Named Ranges", "1"), s1s2r1), "worksheet", {"S1", "S2"}},
      {heading_xml(pair("Worksheets", "2") + pair("Named Ranges", "1"), s1s2r1), "slide", {}},
      {heading_xml("", titles({"A", "", "B"})), "slide", {"A", "B"}},
      {heading_xml(pair("Fonts", "-1") + pair("Slide Titles", "2"), titles({"T1", "T2", "T3"})), "slide",
       {"T1", "T2"}},
      {heading_xml(pair("Fonts", "1") + pair("Slide Titles", "18446744073709551615"), titles({"F", "T1", "", "T2"})),
       "slide", {"T1", "T2"}},
      {heading_xml(pair("WORKSHEETS", "1") + "<vt:variant><vt:lpstr>x</vt:lpstr></vt:variant>", titles({"W"})),
       "worksheet", {"W"}},  // a last unpaired variant is ignored
  };
  for (const auto& c : cases) {
    auto document = xml::Document::parse(c.xml);
    ASSERT_TRUE(document.ok()) << c.xml;
    EXPECT_EQ(titles_for_heading(document->root_element(), c.needle), c.expected) << c.xml;
  }
  const std::string app = heading_xml(pair("Worksheets", "2") + pair("Named Ranges", "1"), s1s2r1);
  const auto xlsx = with_package({deflated("docProps/app.xml", app)}, extract_xlsx_app_properties);
  ASSERT_TRUE(xlsx.ok());
  EXPECT_EQ(xlsx->worksheet_names, (std::vector<std::string>{"S1", "S2"}));
}

TEST(OfficeProperties, CustomPropertiesKeepTheirTypes) {
  const auto property = [](std::string_view name, std::string_view value) {
    return "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"" + std::string(name) +
           "\">" + std::string(value) + "</property>";
  };
  const std::string xml =
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">" +
      property("flag", "<vt:bool>1</vt:bool>") + property("maybe", "<vt:bool>yes</vt:bool>") +
      property("text", "<vt:lpwstr>  padded  </vt:lpwstr>") + property("count", "<vt:i4> 42 </vt:i4>") +
      property("big", "<vt:ui8>18446744073709551615</vt:ui8>") + property("neg", "<vt:i8>-9223372036854775808</vt:i8>") +
      property("real", "<vt:r8>2</vt:r8>") + property("nan", "<vt:r8>NaN</vt:r8>") +
      property("inf", "<vt:r8>inf</vt:r8>") + property("sci", "<vt:r8>-1.5e3</vt:r8>") +
      property("list", "<vt:vector size=\"3\" baseType=\"lpstr\"><vt:lpstr>a</vt:lpstr><vt:lpstr>b</vt:lpstr>"
                       "<vt:lpstr>c</vt:lpstr></vt:vector>") +
      property("variants", "<vt:vector baseType=\"variant\"><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector>") +
      property("count", "<vt:i4>43</vt:i4>") + "<property pid=\"9\"><vt:lpwstr>anonymous</vt:lpwstr></property>" +
      property("empty", "<vt:lpwstr></vt:lpwstr>") + property("blob", "<vt:blob>AAAA</vt:blob>") + "</Properties>";
  const auto custom = with_package({deflated("docProps/custom.xml", xml)}, extract_custom_properties);
  ASSERT_TRUE(custom.ok()) << custom.error().to_string();
  CustomProperties expected;
  expected.insert_or_assign("flag", codec::JsonValue(true));
  expected.insert_or_assign("text", codec::JsonValue("  padded  "));
  expected.insert_or_assign("count", codec::JsonValue(std::int64_t{43}));
  expected.insert_or_assign("big", codec::JsonValue(std::uint64_t{18446744073709551615u}));
  expected.insert_or_assign("neg", codec::JsonValue(std::numeric_limits<std::int64_t>::min()));
  expected.insert_or_assign("real", codec::JsonValue(2.0));
  expected.insert_or_assign("sci", codec::JsonValue(-1500.0));
  expected.insert_or_assign("list", codec::JsonValue(codec::JsonValue::Array{"a", "b", "c"}));
  expected.insert_or_assign("variants", codec::JsonValue(codec::JsonValue::Array{}));
  ASSERT_EQ(custom->size(), expected.size());
  for (const auto& [name, value] : expected) {
    const codec::JsonValue* found = custom->find(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(*found, value) << name;
  }
  EXPECT_NE(custom->find("real")->as_double(), nullptr);  // stays a floating-point number
}

TEST(OfficeProperties, OpenDocumentMetaDataIncludesTheStatistics) {
  const std::string xml =
      "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<office:meta><meta:initial-creator>Ann</meta:initial-creator><dc:title>Notes</dc:title>"
      "<meta:keyword>first</meta:keyword><meta:keyword>second</meta:keyword>"
      "<meta:editing-cycles>4</meta:editing-cycles><meta:generator>LibreOffice</meta:generator>"
      "<meta:document-statistic meta:page-count=\"3\" meta:word-count=\"120\" meta:table-count=\"x\"/>"
      "</office:meta></office:document-meta>";
  const auto meta = with_package({deflated("meta.xml", xml)}, extract_odt_properties);
  ASSERT_TRUE(meta.ok()) << meta.error().to_string();
  EXPECT_EQ(meta->initial_creator, "Ann");
  EXPECT_EQ(meta->title, "Notes");
  EXPECT_EQ(meta->keywords, "first");
  EXPECT_EQ(meta->editing_cycles, "4");
  EXPECT_EQ(meta->generator, "LibreOffice");
  EXPECT_EQ(meta->page_count, 3);
  EXPECT_EQ(meta->word_count, 120);
  EXPECT_EQ(meta->table_count, std::nullopt);
  EXPECT_EQ(meta->image_count, std::nullopt);
}

TEST(OfficeProperties, CarriedRecordsHaveEveryKeyInBothForms) {
  CoreProperties core;
  core.title = "T";
  core.last_printed = "never";
  const std::string json = *codec::to_json(core);
  EXPECT_EQ(json,
            "{\"title\":\"T\",\"subject\":null,\"creator\":null,\"keywords\":null,\"description\":null,"
            "\"last_modified_by\":null,\"revision\":null,\"created\":null,\"modified\":null,\"category\":null,"
            "\"content_status\":null,\"language\":null,\"identifier\":null,\"version\":null,"
            "\"last_printed\":\"never\"}");
  EXPECT_EQ(*codec::from_json<CoreProperties>(json), core);
  EXPECT_EQ(*codec::from_json<CoreProperties>("{\"title\":\"T\",\"other\":1,\"last_printed\":\"never\"}"), core);
  const auto not_a_record = codec::from_json<CoreProperties>("7");
  ASSERT_FALSE(not_a_record.ok());
  EXPECT_NE(not_a_record.error().to_string().find("struct CoreProperties"), std::string::npos)
      << not_a_record.error().to_string();

  DocxAppProperties app;
  app.template_ = "Normal.dotm";
  app.pages = 3;
  app.scale_crop = false;
  for (const auto form : {codec::RecordForm::Array, codec::RecordForm::Map}) {
    const auto bytes = *codec::to_msgpack(app, form);
    EXPECT_EQ(*codec::from_msgpack<DocxAppProperties>(bytes), app);
  }
  const std::string app_json = *codec::to_json(app);
  EXPECT_NE(app_json.find("\"template\":\"Normal.dotm\""), std::string::npos);
  EXPECT_NE(app_json.find("\"hyperlinks_changed\":null"), std::string::npos);
  const auto bad = codec::from_json<DocxAppProperties>("{\"pages\":\"three\"}");
  EXPECT_FALSE(bad.ok());
}

}  // namespace
}  // namespace zembra::extraction::office_metadata
