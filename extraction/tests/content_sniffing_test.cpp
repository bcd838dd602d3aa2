#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cfb_writer.hpp"
#include "zembra/core/mime/content.hpp"
#include "zembra/core/mime/package.hpp"
#include "zembra/core/mime/signatures.hpp"
#include "zip_writer.hpp"

namespace zembra::core::mime {
namespace {

using testing::build_zip;
using testing::deflated;
using testing::stored;

constexpr const char* kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
constexpr const char* kOdt = "application/vnd.oasis.opendocument.text";
constexpr const char* kDocBookNs = "http://docbook.org/ns/docbook";

std::string sniff(const std::string& bytes) {
  auto result = detect_mime_type_from_bytes(bytes);
  return result.ok() ? *result : "error: " + result.error().to_string();
}

TEST(ByteSniffing, TextRules) {
  struct Row {
    std::string bytes;
    const char* expected;
  };
  const std::string docbook_root = std::string("<book xmlns=\"") + kDocBookNs + "\"><title/></book>";
  const Row rows[] = {
      {"", "text/plain"},
      {" \t\r\n\u3000 ", "text/plain"},
      {"{ this is not json", "text/plain"},
      {"\n  {\"a\": [1, 2.5, null]}  \n", "application/json"},
      {"[1, 2]", "application/json"},
      {"{\"a\": 1} trailing", "text/plain"},
      {"<HTML><BODY>x</BODY></HTML>", "text/html"},
      {"  <!DocType HtMl>\n<p>x</p>", "text/html"},
      {"<div class=\"note\">x</div>", "text/html"},
      {"<P>", "text/html"},
      {"<diva>x</diva>", "application/xml"},
      {"<note><to>x</to></note>", "application/xml"},
      {"<p", "application/xml"},  // nothing follows the name
      {"<p\x01>", "application/xml"},
      {"< p>", "application/xml"},
      {docbook_root, "application/docbook+xml"},
      {std::string("<db:book xmlns:db='") + kDocBookNs + "'/>", "application/docbook+xml"},
      {std::string("<db:book xmlns='") + kDocBookNs + "'/>", "application/xml"},  // the prefix is not bound
      {std::string("<book xmlns=\"") + kDocBookNs + "/\"/>", "application/xml"},
      {"<!DOCTYPE article PUBLIC \"-//NLM//DTD JATS (Z39.96) Journal Publishing DTD v1.2 20190208//EN\" "
       "\"JATS-journalpublishing1.dtd\">\n<article xmlns=\"" + std::string(kDocBookNs) + "\"/>",
       "application/x-jats+xml"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE book PUBLIC \"-//OASIS//DTD DocBook XML V4.5//EN\" \"x.dtd\"><book/>",
       "application/docbook+xml"},
      {"<?xml version=\"1.0\"?>\n<!-- c --><?pi x?>" + docbook_root, "application/docbook+xml"},
      {"<?xml version=\"1.0\"?><root/>", "text/xml"},  // the signature sniffer's own answer
      {"\n<?xml version=\"1.0\"?><root/>", "application/xml"},  // past the signature, by the text rules
      {"%PDF", "application/pdf"},
      {"%PDF-1.4\n", "application/pdf"},
      {"plain words and more", "text/plain"},
      {"\xff\x57\x50\x43rest", "application/vnd.wordperfect"},
      {"!BDN\x01\x02", "application/vnd.ms-outlook-pst"},
      {"\xc3\x28 not utf-8", "error: Unsupported format: Could not determine MIME type from bytes"},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
      {"{\\rtf1\\ansi x}", "application/rtf"},
  };
  for (const Row& row : rows) EXPECT_EQ(sniff(row.bytes), row.expected) << row.bytes;
}

TEST(ByteSniffing, DeepJsonIsNotJson) {
  // Past the JSON reader's nesting limit the text is not taken for JSON; the check stays bounded.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  EXPECT_EQ(sniff(deep), "text/plain");
  EXPECT_EQ(sniff(std::string(100, '[') + std::string(100, ']')), "application/json");
}

TEST(ByteSniffing, Packages) {
  const std::string odt_type = kOdt;
  EXPECT_EQ(sniff(build_zip({stored("mimetype", odt_type), stored("content.xml", "<x/>")})), kOdt);
  // The sniffer reads the ODF type from the first entry, but the package check disagrees.
  EXPECT_EQ(sniff(build_zip({stored("mimetype", odt_type + "\n"), stored("content.xml", "")})), "application/zip");
  EXPECT_EQ(sniff(build_zip({stored("a.txt", "a")})), "application/zip");
  // An archive the check refuses is still named by the part names in its raw bytes.
  auto broken = build_zip({stored("word/document.xml", "<w/>")}, {.comment = "abc"});
  broken.resize(broken.size() - 1);
  EXPECT_EQ(sniff(broken), kDocx);
  EXPECT_EQ(sniff(build_zip({stored("mimetype", "application/epub+zip"), stored("OEBPS/a.xhtml", "")})),
            "application/epub+zip");
}

TEST(ByteSniffing, CompoundFilesAreNotText) {
  // Unsupported compound files are not text either.
  EXPECT_EQ(sniff(testing::build_cfb({{"EncryptedPackage", false, "e"}}).bytes),
            "error: Unsupported format: Could not determine MIME type from bytes");
}

class FileDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zembra-detect-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  std::filesystem::path dir_;
};

TEST_F(FileDetection, ExtensionAgainstContent) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* expected;
  };
  const std::string odt_type = kOdt;
  const Row rows[] = {
      {"a.txt", "%PDF-1.7\n...", "application/pdf"},
      {"a.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {"a.jsonl", "{\"a\": 1}", "application/x-ndjson"},
      {"a.json", "[1]", "application/json"},
      {"a.docx", build_zip({stored("a.txt", "a")}), "application/zip"},
      {"a.zip", build_zip({stored("word/document.xml", "<w/>")}), kDocx},
      {"a.odt", build_zip({stored("mimetype", odt_type), stored("content.xml", "")}), kOdt},
      {"a.md", "# plain words", "text/markdown"},
      {"a.csv", "", "text/csv"},  // nothing to read: the extension stands
      {"a.xml", "<?xml version=\"1.0\"?><book xmlns=\"http://docbook.org/ns/docbook\"/>", "application/docbook+xml"},
      {"a.html", "\xc3\x28 not text", "text/html"},  // content that says nothing leaves the extension
      {"a.txt", "<html><body>x</body></html>", "text/html"},
  };
  for (const Row& row : rows) {
    const auto result = detect_or_validate(write(row.name, row.bytes), std::nullopt);
    ASSERT_TRUE(result.ok()) << row.name << ": " << result.error().to_string();
    EXPECT_EQ(*result, row.expected) << row.name;
  }
}

TEST_F(FileDetection, LargePackageIsClassifiedFromItsDirectory) {
  // A package far larger than the first read, with its parts at the end.
  std::string filler;
  for (int i = 0; i < 200'000; ++i) filler += static_cast<char>((i * 7919) % 251);
  const std::string path = write("big.bin.zip", build_zip({stored("media/noise.bin", filler), stored("ppt/presentation.xml", "<p/>")}));
  const auto result = detect_or_validate(path, std::nullopt);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, "application/vnd.openxmlformats-officedocument.presentationml.presentation");
}

TEST_F(FileDetection, Errors) {
  const std::string missing = (dir_ / "missing.txt").string();
  const auto given = detect_or_validate(missing, "text/plain");
  ASSERT_TRUE(given.ok());  // a given type wins, even over a path that does not exist
  EXPECT_EQ(*given, "text/plain");

  const auto refused = detect_or_validate(missing, "application/x-unknown");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), ErrorKind::UnsupportedFormat);

  const auto neither = detect_or_validate(std::nullopt, std::nullopt);
  ASSERT_FALSE(neither.ok());
  EXPECT_EQ(neither.error().to_string(), "Validation error: Must provide either path or mime_type");

  const auto absent = detect_or_validate(missing, std::nullopt);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().kind(), ErrorKind::Io);
  EXPECT_EQ(absent.error().message(), "File does not exist: " + missing);
  EXPECT_EQ(absent.error().io_code(), std::errc::no_such_file_or_directory);

  // An unknown extension fails before the content is read, whatever the content.
  const auto unknown = detect_or_validate(write("a.zzqx", "%PDF-1.7"), std::nullopt);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().to_string(), "Unsupported format: Unknown extension: .zzqx");
}

}  // namespace
}  // namespace zembra::core::mime
