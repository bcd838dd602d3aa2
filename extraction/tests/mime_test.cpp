#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "zembra/core/mime/mime.hpp"

namespace zembra::core::mime {
namespace {

TEST(MimeTable, ShapeOfTheTable) {
  ASSERT_EQ(format_table().size(), 100u);
  EXPECT_EQ(format_table().front().mime_type, "text/plain");
  EXPECT_EQ(format_table().back().mime_type, "text/x-source-code");
  // No extension is listed twice, and every extension maps back to its own entry.
  std::set<std::string_view> extensions;
  std::size_t aliases = 0;
  for (const FormatEntry& entry : format_table()) {
    for (std::string_view extension : entry.extensions) {
      EXPECT_TRUE(extensions.insert(extension).second) << extension;
      EXPECT_EQ(ext_to_mime().at(extension), entry.mime_type);
    }
    aliases += entry.aliases.size();
  }
  EXPECT_EQ(ext_to_mime().size(), extensions.size());
  EXPECT_EQ(supported_mime_types().size(), format_table().size() + aliases);
}

TEST(MimeValidation, Table) {
  struct Row {
    const char* given;
    const char* accepted;  // nullptr: refused as unsupported with the given text
  };
  const Row rows[] = {
      {"image/png", "image/png"},
      {"IMAGE/PNG", "image/png"},
      {"image/x-unlisted", "image/x-unlisted"},  // the image prefix admits unlisted types
      {"Image/x-unlisted", nullptr},             // ... case-sensitively
      {"TEXT/PLAIN", "text/plain"},
      {"application/x-zip-compressed", "application/x-zip-compressed"},  // an alias stays itself
      {"APPLICATION/VND.MS-WORD.DOCUMENT.MACROENABLED.12", "application/vnd.ms-word.document.macroEnabled.12"},
      {"image/", "image/"},
      {"image", nullptr},
      {"application/x-unknown", nullptr},
      {"", nullptr},
  };
  for (const Row& row : rows) {
    const Result<std::string> result = validate_mime_type(row.given);
    if (row.accepted) {
      ASSERT_TRUE(result.ok()) << row.given;
      EXPECT_EQ(*result, row.accepted);
    } else {
      ASSERT_FALSE(result.ok()) << row.given;
      EXPECT_EQ(result.error().kind(), ErrorKind::UnsupportedFormat);
      EXPECT_EQ(result.error().message(), row.given);
    }
  }
}

TEST(MimeDetection, FromThePath) {
  struct Row {
    const char* path;
    const char* mime;  // or the error text
    bool ok;
  };
  const Row rows[] = {
      {"/tmp/report.DOCX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", true},
      {"notes.Md", "text/markdown", true},
      {"archive.tar.GZ", "application/gzip", true},
      {"photo.jfif", "image/jpeg", true},             // not in the table: the extension database answers
      {"drawing.DWG", "image/vnd.dwg", true},          // the database ignores case
      {"file.", "Unsupported format: Unknown extension: .", false},
      {"file.ÄQX", "Unsupported format: Unknown extension: .äqx", false},
      {"README", "Validation error: Could not determine MIME type from file path: README", false},
      {".bashrc", "Validation error: Could not determine MIME type from file path: .bashrc", false},
      {"dir.d/README", "Validation error: Could not determine MIME type from file path: dir.d/README", false},
  };
  for (const Row& row : rows) {
    const Result<std::string> result = detect_mime_type(row.path, false);
    if (row.ok) {
      ASSERT_TRUE(result.ok()) << row.path << ": " << result.error().to_string();
      EXPECT_EQ(*result, row.mime) << row.path;
    } else {
      ASSERT_FALSE(result.ok()) << row.path;
      EXPECT_EQ(result.error().to_string(), row.mime) << row.path;
    }
  }
}

TEST(MimeDetection, MissingFileWhenAsked) {
  const std::filesystem::path missing = std::filesystem::temp_directory_path() / "zembra-no-such-file.txt";
  const Result<std::string> result = detect_mime_type(missing, true);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(result.error().io_code(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(result.error().to_string(), "IO error: File does not exist: " + missing.string());
  EXPECT_TRUE(detect_mime_type(missing, false).ok());
}

TEST(MimeJson, SpecificTypes) {
  EXPECT_FALSE(is_specific_json_mime("application/json"));
  EXPECT_TRUE(is_specific_json_mime("application/csl+json"));
  EXPECT_TRUE(is_specific_json_mime("application/x-ndjson"));
  EXPECT_TRUE(is_specific_json_mime("application/jsonl"));
  EXPECT_FALSE(is_specific_json_mime("text/json"));
  EXPECT_FALSE(is_specific_json_mime("application/JSONL"));
}

}  // namespace
}  // namespace zembra::core::mime
