#include "app/platform/app_paths.hpp"

#include <gtest/gtest.h>

#include "app/platform/tests/platform_test_support.hpp"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::string_view kId = "0123456789abcdef0123456789abcdef";
constexpr std::string_view kOtherId = "fedcba9876543210FEDCBA9876543210";

const char* const kFixedFolders[] = {
    "assets/images",   "assets/staging",    "assets/quarantine", "documents",
    "documents/staging", "transfers/imports", "transfers/exports",
};

TEST(AppPaths, CreatesTheLayoutOnAnEmptyDataDirectory) {
  TempDir dir;
  const fs::path root = dir / "app.varnel.Varnel";
  auto paths = AppPaths::create(root);
  ASSERT_TRUE(paths) << paths.error().message();

  EXPECT_EQ(paths->root(), root);
  EXPECT_EQ(paths->database_file(), root / "library.sqlite3");
  EXPECT_EQ(paths->images_dir(), root / "assets" / "images");
  EXPECT_EQ(paths->asset_staging_dir(), root / "assets" / "staging");
  EXPECT_EQ(paths->asset_quarantine_dir(), root / "assets" / "quarantine");
  EXPECT_EQ(paths->documents_dir(), root / "documents");
  for (const char* folder : kFixedFolders) {
    EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
  }
  // The database is opened later by its owner; the layout only names it.
  EXPECT_FALSE(fs::exists(paths->database_file()));
}

TEST(AppPaths, SecondRunOnTheSameRootChangesNothing) {
  TempDir dir;
  auto first = AppPaths::create(dir.path());
  ASSERT_TRUE(first);
  testing::write_file(dir / "assets/images/keep.png", "png");
  auto second = AppPaths::create(dir.path());
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(testing::read_file(dir / "assets/images/keep.png"), "png");
}

TEST(AppPaths, RegularFileInTheWayFailsWithTheSystemError) {
  TempDir dir;
  testing::write_file(dir / "assets", "not a folder");
  auto paths = AppPaths::create(dir.path());
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error(), std::errc::not_a_directory);
  EXPECT_FALSE(fs::exists(dir / "documents"));
}

TEST(AppPaths, RelativePathHelpers) {
  const std::string id(kId);
  const std::string other(kOtherId);
  struct Case {
    Result<std::string> actual;
    std::string expected;
  };
  const Case cases[] = {
      {AppPaths::image_relative_path(kId, "png"), "assets/images/" + id + ".png"},
      {AppPaths::staged_asset_relative_path(kOtherId, kId, "webp"),
       "assets/staging/" + other + "-" + id + ".webp.stage"},
      {AppPaths::document_page_relative_path(kId, 7),
       "documents/" + id + "/pages/page-000007.png"},
      {AppPaths::document_page_relative_path(kId, 1234567),
       "documents/" + id + "/pages/page-1234567.png"},
      {AppPaths::staged_import_relative_path(kId, "PDF"), "transfers/imports/" + id + ".PDF"},
      {AppPaths::staged_import_relative_path(kId, "tar.gz"), "transfers/imports/" + id + ".bin"},
      {AppPaths::staged_import_relative_path(kId, ""), "transfers/imports/" + id + ".bin"},
      {AppPaths::staged_import_relative_path(kId, "abcdefghijklmnopq"),
       "transfers/imports/" + id + ".bin"},
      {AppPaths::staged_import_relative_path(kId, "abcdefghijklmnop"),
       "transfers/imports/" + id + ".abcdefghijklmnop"},
      {AppPaths::prepared_export_relative_path(kId, "../x"), "transfers/exports/" + id + ".bin"},
      {AppPaths::prepared_export_relative_path(kId, "varnelbackup"),
       "transfers/exports/" + id + ".varnelbackup"},
      {AppPaths::document_source_relative_path_with_extension(kId, "docx"),
       "documents/" + id + "/source.docx"},
      {AppPaths::staged_document_relative_path_with_extension(kId, "pdf"),
       "documents/staging/" + id + ".pdf.stage"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.actual) << c.expected << ": " << c.actual.error();
    EXPECT_EQ(*c.actual, c.expected);
  }
}

TEST(AppPaths, NamesThatCouldLeaveTheirFolderAreRefused) {
  struct Case {
    Result<std::string> actual;
    std::string code;
  };
  const Case cases[] = {
      {AppPaths::image_relative_path("../../../etc/passwd0123456789abc", "png"), "invalid_identifier"},
      {AppPaths::image_relative_path(kId, "png/../../x"), "invalid_file_extension"},
      {AppPaths::image_relative_path(kId, ""), "invalid_file_extension"},
      {AppPaths::staged_asset_relative_path("draft", kId, "png"), "invalid_identifier"},
      {AppPaths::staged_asset_relative_path(kId, kId, "p/g"), "invalid_file_extension"},
      {AppPaths::document_page_relative_path("..", 1), "invalid_identifier"},
      {AppPaths::staged_import_relative_path("0123456789abcdef0123456789abcde/", "pdf"),
       "invalid_identifier"},
      {AppPaths::prepared_export_relative_path("", "pdf"), "invalid_identifier"},
      {AppPaths::document_source_relative_path_with_extension("x", "pdf"), "invalid_identifier"},
      {AppPaths::staged_document_relative_path_with_extension("0123456789abcdef0123456789abcdeg", "pdf"),
       "invalid_identifier"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.actual) << *c.actual;
    EXPECT_EQ(c.actual.error().code, c.code) << c.actual.error();
  }
  EXPECT_EQ(AppPaths::document_page_relative_path("..", 1).error().message,
            "The document identifier is invalid.");
}

}  // namespace
}  // namespace varnel::platform
