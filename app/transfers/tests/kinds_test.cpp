#include "app/transfers/kinds.hpp"

#include <gtest/gtest.h>

#include "app/foundation/json.hpp"
#include "app/platform/app_paths.hpp"

namespace varnel::transfers {
namespace {

TEST(ExternalFileKinds, NamesParseExactlyAndEveryKindHasAPlainExtension) {
  for (std::size_t i = 0; i < kExternalFileKindCount; ++i) {
    const auto kind = static_cast<ExternalFileKind>(i);
    auto parsed = parse_kind(kind_name(kind));
    ASSERT_TRUE(parsed) << kind_name(kind);
    EXPECT_EQ(*parsed, kind);
    EXPECT_TRUE(platform::AppPaths::is_plain_extension(kind_extension(kind))) << kind_name(kind);
    EXPECT_FALSE(kind_media_type(kind).empty());
  }
  for (std::string_view refused : {"jpg", "xlsx", "apkg", "json", "JPEG", ""}) {
    auto parsed = parse_kind(refused);
    ASSERT_FALSE(parsed) << refused;
    EXPECT_EQ(parsed.error(), CommandError("invalid_external_file_kind", "The staged file type is invalid."));
  }
  EXPECT_EQ(kind_extension(ExternalFileKind::Jpeg), "jpg");
  EXPECT_EQ(kind_extension(ExternalFileKind::Excel), "xlsx");
  EXPECT_EQ(kind_media_type(ExternalFileKind::AnkiApkg), "application/octet-stream");
}

TEST(ExternalFileKinds, PurposesParseExactly) {
  EXPECT_EQ(*parse_purpose("study_content"), ExternalImportPurpose::StudyContent);
  for (std::string_view refused : {"Image", "image ", ""}) {
    EXPECT_EQ(parse_purpose(refused).error().code, "invalid_external_file_purpose") << refused;
  }
  EXPECT_EQ(purpose_byte_limit(ExternalImportPurpose::Image), 26'214'400u);
  EXPECT_EQ(purpose_byte_limit(ExternalImportPurpose::LibraryBackup), 8'589'934'592u);
}

TEST(ExternalFileKinds, ExpirySaturates) {
  EXPECT_EQ(transfer_expiry(1000), 1000 + 604'800'000);
  const auto max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(transfer_expiry(max - 5), max);
}

TEST(FileDialogs, ImportRequestsListTheirExtensionsInOrder) {
  auto document = import_request(ExternalImportPurpose::Document);
  EXPECT_EQ(document.title, "Choose a document");
  ASSERT_EQ(document.filters.size(), 1u);
  EXPECT_EQ(document.filters[0].extensions.size(), 21u);
  EXPECT_EQ(document.filters[0].extensions.front(), "pdf");
  EXPECT_EQ(document.filters[0].extensions.back(), "csv");
  EXPECT_FALSE(document.default_name);
  auto image = import_request(ExternalImportPurpose::Image);
  EXPECT_EQ(image.filters[0].extensions,
            (std::vector<std::string>{"png", "jpg", "jpeg", "gif", "webp"}));
}

TEST(FileDialogs, ExportRequestsFollowTheSuggestedExtension) {
  struct Case {
    std::string name, title, filter;
    std::vector<std::string> extensions;
  };
  const std::vector<Case> cases = {
      {"Notes.PDF", "Save as PDF", "PDF document", {"PDF"}},
      {"deck.VeruzIrav", "Save deck", "Varnel deck", {"VeruzIrav"}},
      {"lecture.pptx", "Save as PowerPoint", "PowerPoint presentation", {"pptx"}},
      {"all.varnelbackup", "Save library backup", "Varnel library backup", {"varnelbackup"}},
      {"data.tar.gz", "Save as", "GZ file", {"gz"}},
      {"notes", "Save as", "File", {}},
      {".hidden", "Save as", "File", {}},
      {"trailing.", "Save as", "File", {}},
      {"dir.d/notes", "Save as", "File", {}},
  };
  for (const auto& c : cases) {
    auto request = export_request(c.name);
    EXPECT_EQ(request.title, c.title) << c.name;
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].name, c.filter) << c.name;
    EXPECT_EQ(request.filters[0].extensions, c.extensions) << c.name;
    EXPECT_EQ(request.default_name, c.name);
  }
}

TEST(FileOperationIds, DerivedFromTheDigestOfIdentifierAndIndex) {
  const std::string operation = "0123456789abcdef0123456789ABCDEF";
  const std::string first = file_operation_id(operation, 0);
  EXPECT_EQ(first, json::sha256_hex(operation + ":0").substr(0, 32));
  EXPECT_EQ(first, file_operation_id(operation, 0));
  EXPECT_NE(first, file_operation_id(operation, 1));
  EXPECT_NE(first, operation);
  EXPECT_EQ(file_operation_id(operation, 7), json::sha256_hex(operation + ":7").substr(0, 32));
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(NameChecks, DisplayNamesAndMediaTypes) {
  const std::string name255(255, 'a');
  std::string wide255;
  for (int i = 0; i < 255; ++i) wide255 += "\xC3\xA9";
  struct Case {
    std::string input;
    std::optional<std::string> accepted;
  };
  const std::vector<Case> names = {
      {" report.pdf \n", "report.pdf"},
      {name255, name255},
      {name255 + "a", std::nullopt},
      {wide255, wide255},
      {"\treport.pdf\xC2\x85", "report.pdf"},
      {"a/b", std::nullopt},
      {"a\\b", std::nullopt},
      {"a\tb", std::nullopt},
      {"a\xC2\x85" "b", std::nullopt},
      {"   ", std::nullopt},
      {"\xFF", std::nullopt},
  };
  for (const auto& c : names) {
    auto checked = validate_display_name(c.input);
    if (c.accepted) {
      ASSERT_TRUE(checked) << c.input;
      EXPECT_EQ(*checked, *c.accepted);
    } else {
      ASSERT_FALSE(checked) << c.input;
      EXPECT_EQ(checked.error(), CommandError("invalid_external_file_name", "The selected file has an invalid name."));
    }
  }
  EXPECT_EQ(*validate_media_type(" application/pdf "), "application/pdf");
  EXPECT_EQ(*validate_media_type("text/plain; charset=utf-8"), "text/plain; charset=utf-8");
  for (std::string_view refused : {"", "   ", "text/\nplain"}) {
    EXPECT_EQ(validate_media_type(refused).error().code, "invalid_external_media_type");
  }
}

TEST(TransferRecords, StagedFileListsKeepTheirKeyOrder) {
  StagedExternalFilesDto empty;
  EXPECT_EQ(*json::to_compact(json::encode(empty)), R"({"files":[],"skipped":[]})");
  StagedExternalFileDto file{"0123456789abcdef0123456789abcdef", ExternalImportPurpose::StudyContent,
                             ExternalFileKind::AnkiApkg, "deck.apkg", "application/octet-stream",
                             12, std::string(64, 'a'), 99};
  EXPECT_EQ(*json::to_compact(json::encode(file)),
            R"({"id":"0123456789abcdef0123456789abcdef","purpose":"study_content",)"
            R"("detectedKind":"anki_apkg","displayName":"deck.apkg",)"
            R"("mediaType":"application/octet-stream","byteSize":12,"sha256":")" +
                std::string(64, 'a') + R"(","expiresAt":99})");
}

}  // namespace
}  // namespace varnel::transfers
