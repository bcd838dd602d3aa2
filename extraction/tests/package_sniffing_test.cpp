#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cfb_writer.hpp"
#include "zembra/core/mime/package.hpp"
#include "zembra/core/mime/package_reading.hpp"
#include "zembra/core/mime/signatures.hpp"
#include "zembra/core/mime/xml_vocabulary.hpp"
#include "zip_writer.hpp"

namespace zembra::core::mime {
namespace {

using testing::build_zip;
using testing::deflated;
using testing::stored;

constexpr const char* kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
constexpr const char* kOdt = "application/vnd.oasis.opendocument.text";
constexpr const char* kDocBookNs = "http://docbook.org/ns/docbook";

std::optional<std::string_view> package_of(const std::string& bytes) {
  return detect_zip_package({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(XmlVocabulary, Declarations) {
  EXPECT_EQ(declaration_of("x <!DOCTYPE a [ <!ENTITY e \"]>\"> ]> <a/>"),
            std::optional<std::string_view>("<!DOCTYPE a [ <!ENTITY e \"]"));  // brackets count, quotes do not
  EXPECT_EQ(declaration_of("<!DOCTYPE a [<!ELEMENT a ANY>]><a/>"),
            std::optional<std::string_view>("<!DOCTYPE a [<!ELEMENT a ANY>]"));
  EXPECT_EQ(declaration_of("<!doctype a><a/>"), std::nullopt);  // case-sensitive
  EXPECT_EQ(declaration_of("<!DOCTYPE a [ <a/>"), std::nullopt);
  EXPECT_EQ(xml_vocabulary("<!DOCTYPE article PUBLIC \"-//NLM//DTD Journal Archiving v3\"><article/>"), kJatsXml);
  EXPECT_EQ(xml_vocabulary("<!DOCTYPE x><!-- a --><y:book xmlns:y=\"http://docbook.org/ns/docbook\">"), kDocBookXml);
  EXPECT_EQ(xml_vocabulary("<!DOCTYPE x [ <a>"), std::nullopt);  // an open declaration hides the root
  EXPECT_EQ(xml_vocabulary("<book xmlns=http://docbook.org/ns/docbook>"), std::nullopt);  // unquoted
  EXPECT_EQ(xml_vocabulary("no markup"), std::nullopt);
}

TEST(PackageClassification, Table) {
  struct Row {
    const char* what;
    std::string archive;
    std::optional<std::string_view> expected;
  };
  const std::string odt_type = kOdt;
  std::vector<testing::Member> many;
  for (int i = 0; i < 10'001; ++i) many.push_back(stored("f" + std::to_string(i), ""));
  std::vector<testing::Member> enough(many.begin(), many.end() - 1);
  enough.push_back(stored("word/document.xml", "<w/>"));
  enough.erase(enough.begin());
  auto lying_comment = build_zip({stored("word/document.xml", "<w/>")}, {.comment = "abc"});
  lying_comment.resize(lying_comment.size() - 1);  // the end record now claims one comment byte too many

  const Row rows[] = {
      {"stored mimetype", build_zip({stored("mimetype", odt_type), stored("content.xml", "<x/>")}), kOdt},
      {"deflated mimetype", build_zip({deflated("mimetype", odt_type)}), kOdt},
      {"mimetype with a line feed", build_zip({stored("mimetype", odt_type + "\n"), stored("content.xml", "")}),
       std::nullopt},
      {"line feed, but Word parts", build_zip({stored("mimetype", odt_type + "\n"), stored("word/document.xml", "")}),
       kDocx},
      {"two mimetype entries",
       build_zip({stored("mimetype", odt_type), stored("mimetype", odt_type), stored("word/document.xml", "")}),
       std::nullopt},
      {"word", build_zip({stored("[Content_Types].xml", ""), stored("word/document.xml", "")}), kDocx},
      {"spreadsheet before word order",
       build_zip({stored("xl/workbook.xml", ""), stored("ppt/presentation.xml", "")}),
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"keynote slides", build_zip({stored("Index/Slide-7.iwa", ""), stored("Index/Document.iwa", "")}),
       "application/x-iwork-keynote-sffkey"},
      {"numbers", build_zip({stored("Index/Document.iwa", ""), stored("Index/CalculationEngine.iwa", "")}),
       "application/x-iwork-numbers-sffnumbers"},
      {"pages", build_zip({stored("Index/Document.iwa", "")}), "application/x-iwork-pages-sffpages"},
      {"plain archive", build_zip({stored("a.txt", "a")}), std::nullopt},
      {"empty archive", build_zip({}), std::nullopt},
      {"10,000 entries", build_zip(enough), kDocx},
      {"10,001 entries", build_zip(many), std::nullopt},
      {"comment length lie", lying_comment, std::nullopt},
      {"not an archive", "PK\x03\x04 and nothing else", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(package_of(row.archive), row.expected) << row.what;
}

TEST(PackageClassification, DirectoryPrecheck) {
  const std::string archive = build_zip({stored("word/document.xml", "<w/>")});
  // The check sees the archive only through the fetch, so a huge length costs nothing.
  auto fetch_with_padding = [&](std::uint64_t length) {
    return [&, length](std::uint64_t offset, std::uint64_t size) -> std::optional<std::string_view> {
      const std::uint64_t padding = length - archive.size();
      if (offset < padding) return std::nullopt;
      return std::string_view(archive).substr(offset - padding, size);
    };
  };
  // With padding in front the directory offset no longer fits; the size test comes first anyway.
  EXPECT_FALSE(central_directory_passes(kMaxClassifiedPackageSize + 1, fetch_with_padding(kMaxClassifiedPackageSize + 1)));
  EXPECT_TRUE(central_directory_passes(archive.size(), fetch_with_padding(archive.size())));
  EXPECT_FALSE(central_directory_passes(21, fetch_with_padding(archive.size())));

  std::string far_directory = archive;
  far_directory[far_directory.size() - 6] = '\x7f';  // directory offset past the end
  auto fetch = [&](std::uint64_t offset, std::uint64_t size) -> std::optional<std::string_view> {
    if (offset + size > far_directory.size()) return std::nullopt;
    return std::string_view(far_directory).substr(offset, size);
  };
  EXPECT_FALSE(central_directory_passes(far_directory.size(), fetch));
}

TEST(SignatureSniffer, CompoundFilesByStreams) {
  struct Row {
    std::vector<testing::CfbNode> nodes;
    const char* expected;
  };
  const Row rows[] = {
      {{{"WordDocument", false, "w"}, {"1Table", false, "t"}}, "application/msword"},
      {{{"Workbook", false, "b"}}, "application/vnd.ms-excel"},
      {{{"Book", false, "b"}}, "application/vnd.ms-excel"},
      {{{"PowerPoint Document", false, "p"}, {"Current User", false, "u"}}, "application/vnd.ms-powerpoint"},
      {{{"__substg1.0_0037001F", false, "s"}, {"__nameid_version1.0", true, ""}}, "application/vnd.ms-outlook"},
      {{{"FileHeader", false, "HWP Document File"}, {"DocInfo", false, "d"}}, "application/x-hwp"},
      {{{"EncryptionInfo", false, "i"}, {"EncryptedPackage", false, "e"}}, "application/encrypted"},
      {{{"Other", false, "o"}}, "application/x-ole-storage"},
  };
  for (const Row& row : rows) {
    const std::string bytes = testing::build_cfb(row.nodes).bytes;
    const auto answer = sniff_signature({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(answer) << row.expected;
    EXPECT_EQ(*answer, row.expected);
  }
  // Only the first bytes of a compound file: its directory is out of reach.
  const std::string word = testing::build_cfb({{"WordDocument", false, std::string(9000, 'w')}}).bytes;
  const auto start = sniff_signature({reinterpret_cast<const unsigned char*>(word.data()), 1024});
  EXPECT_EQ(start, std::optional<std::string_view>("application/x-ole-storage"));
}

}  // namespace
}  // namespace zembra::core::mime
