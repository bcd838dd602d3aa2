#include <string>

#include <gtest/gtest.h>

#include "zembra/core/mime/signatures.hpp"

namespace zembra::core::mime {
namespace {

std::optional<std::string_view> sniff(const std::string& bytes) {
  return sniff_signature({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

std::string zip_with_first_entry(const std::string& name, const std::string& content) {
  std::string header("PK\x03\x04", 4);
  header += std::string(22, '\0');
  header += static_cast<char>(name.size());
  header += std::string(3, '\0');
  return header + name + content;
}

TEST(SignatureSniffer, Table) {
  struct Row {
    std::string bytes;
    const char* mime;  // nullptr: no answer
  };
  const Row rows[] = {
      {"%PDF-1.7\n", "application/pdf"},
      {"%PDF", nullptr},  // too short for the signature
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
      {"\xff\xd8\xff\xe0", "image/jpeg"},
      {"GIF89a", "image/gif"},
      {std::string("II*\0", 4), "image/tiff"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      {std::string("\0\0\0\x1c" "ftypavif\0\0\0\0avifmif1", 24), "image/avif"},
      {std::string("\0\0\0\x18" "ftypmif1\0\0\0\0heic", 20), "image/heif"},
      {std::string("\0\0\0\x18" "ftypisom\0\0\0\0isom", 20), "video/mp4"},
      {zip_with_first_entry("mimetype", "application/vnd.oasis.opendocument.text"),
       "application/vnd.oasis.opendocument.text"},
      {zip_with_first_entry("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
       "application/vnd.oasis.opendocument.spreadsheet"},
      {zip_with_first_entry("mimetype", "application/epub+zip"), "application/epub+zip"},
      {zip_with_first_entry("word/document.xml", "<w:document/>"), "application/zip"},
      {"\x1f\x8b\x08", "application/gzip"},
      {"{\\rtf1\\ansi", "application/rtf"},
      {"<?xml version=\"1.0\"?><a/>", "text/xml"},
      {"\xef\xbb\xbf<?xml version=\"1.0\"?><a/>", "text/xml"},
      {"P6\n2 2\n255\n", "image/x-portable-pixmap"},
      {"P6x", nullptr},
      {"plain words", nullptr},
      {"<html></html>", nullptr},
      {"", nullptr},
  };
  for (const Row& row : rows) {
    const auto answer = sniff(row.bytes);
    if (row.mime) {
      ASSERT_TRUE(answer.has_value()) << row.mime;
      EXPECT_EQ(*answer, row.mime);
    } else {
      EXPECT_FALSE(answer.has_value()) << row.bytes << " -> " << answer.value_or("");
    }
  }
}

}  // namespace
}  // namespace zembra::core::mime
