#include "app/transfers/picked_files.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "app/foundation/json.hpp"
#include "app/transfers/tests/transfer_test_support.hpp"
#include "documents/assets/tests/recognition_test_support.hpp"
#include "app/transfers/transfer_files.hpp"

namespace varnel::transfers {
namespace {

using testing::HandingPort;
using testing::Library;
using testing::read_file;
using testing::write_file;

const std::filesystem::path kFixtures = documents::assets::testing::fixture_path("");
constexpr std::string_view kOperation = "0123456789abcdef0123456789abcdef";

// A SQLite file whose `table` maps "format" to `format`.
void write_metadata_database(const std::filesystem::path& path, const std::string& table,
                             const std::string& format) {
  auto opened = library::sqlite::Connection::open(path.string(),
                                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(opened->execute("CREATE TABLE " + table + " (key TEXT PRIMARY KEY, value TEXT)"));
  if (!format.empty()) {
    ASSERT_TRUE(opened->execute("INSERT INTO " + table + " VALUES ('format', '" + format + "')"));
  }
  opened->close();
}

struct Pick {
  Library library;
  HandingPort port;
  platform::ShellHandle shell;

  Result<std::optional<StagedExternalFileDto>> run(ExternalImportPurpose purpose,
                                                   std::string_view id = kOperation) {
    return select_and_stage_import(library.database(), library.paths(), library.clock(), port,
                                   shell, StageExternalImportInput{std::string(id), purpose});
  }
  void hand(const std::filesystem::path& file, std::string name = " picked.bin ") {
    port.sources = {{file, std::move(name), std::nullopt}};
  }
};

TEST(PickedFiles, ContentDecidesTheKindForEachPurpose) {
  Pick pick;
  const auto dir = pick.library.outside();
  write_file(dir / "doc.pdf", "%PDF-1.4\n%%EOF\n");
  write_file(dir / "almost.pdf", "%PDF");
  write_file(dir / "spaced.pdf", " %PDF-1.4");
  write_file(dir / "plain.txt", "just words");
  write_file(dir / "deck.apkg", std::string("PK\x03\x04", 4) + "rest of a zip");
  write_file(dir / "cards.json", R"({"cards":[{"format":"nested"}],"format":"varnel-flashcards"})");
  write_file(dir / "other.json", R"({"format":"something-else"})");
  write_file(dir / "nested.json", R"({"wrapper":{"format":"varnel-flashcards"}})");
  write_file(dir / "twice.json", R"({"format":"varnel-flashcards","format":"varnel-flashcards"})");
  write_file(dir / "broken.json", R"({"format":"varnel-flashcards")");
  write_file(dir / "deep.json", std::string(5000, '[') + std::string(5000, ']'));
  write_metadata_database(dir / "deck.veruzirav", "package_metadata", "veruzirav-sqlite");
  write_metadata_database(dir / "other.veruzirav", "package_metadata", "something");
  write_metadata_database(dir / "all.varnelbackup", "backup_metadata", "varnel-library-backup");
  write_metadata_database(dir / "unnamed.varnelbackup", "backup_metadata", "");

  using P = ExternalImportPurpose;
  using K = ExternalFileKind;
  struct Case {
    std::filesystem::path file;
    P purpose;
    std::optional<K> kind;
    std::string code, message;
  };
  const std::vector<Case> cases = {
      {kFixtures / "image.png", P::Image, K::Png, "", ""},
      {kFixtures / "image.jpg", P::Image, K::Jpeg, "", ""},
      {kFixtures / "image.gif", P::Image, K::Gif, "", ""},
      {kFixtures / "image.bmp", P::Image, std::nullopt, "unsupported_image", "Use a supported image file."},
      {dir / "plain.txt", P::Image, std::nullopt, "unsupported_image", "Use a supported image file."},
      {dir / "doc.pdf", P::PdfDocument, K::Pdf, "", ""},
      {dir / "spaced.pdf", P::PdfDocument, std::nullopt, "invalid_pdf", "The selected file is not a PDF."},
      {dir / "almost.pdf", P::PdfDocument, std::nullopt, "file_error",
       "The file operation failed. See the varnel diagnostic log for details."},
      {dir / "doc.pdf", P::Document, K::Pdf, "", ""},
      {dir / "plain.txt", P::Document, std::nullopt, "unsupported_document_format",
       "The selected file is not a supported document type."},
      {dir / "deck.apkg", P::StudyContent, K::AnkiApkg, "", ""},
      {dir / "deck.veruzirav", P::StudyContent, K::Veruzirav, "", ""},
      {dir / "other.veruzirav", P::StudyContent, std::nullopt, "invalid_package",
       "The selected SQLite file is not an varnel deck package."},
      {dir / "all.varnelbackup", P::StudyContent, std::nullopt, "invalid_external_file_metadata",
       "The selected file does not contain valid varnel metadata."},
      {dir / "cards.json", P::StudyContent, K::GeneratedJson, "", ""},
      {dir / "other.json", P::StudyContent, std::nullopt, "unsupported_flashcard_import",
       "The selected JSON is not a supported varnel generated-flashcard file."},
      {dir / "nested.json", P::StudyContent, std::nullopt, "unsupported_flashcard_import",
       "The selected JSON is not a supported varnel generated-flashcard file."},
      {dir / "twice.json", P::StudyContent, std::nullopt, "invalid_flashcard_import_json",
       "Select an varnel deck, an Anki .apkg deck, or valid generated JSON."},
      {dir / "broken.json", P::StudyContent, std::nullopt, "invalid_flashcard_import_json",
       "Select an varnel deck, an Anki .apkg deck, or valid generated JSON."},
      {dir / "deep.json", P::StudyContent, std::nullopt, "invalid_flashcard_import_json",
       "Select an varnel deck, an Anki .apkg deck, or valid generated JSON."},
      {dir / "all.varnelbackup", P::LibraryBackup, K::Varnelbackup, "", ""},
      {dir / "unnamed.varnelbackup", P::LibraryBackup, std::nullopt, "invalid_backup",
       "The selected file is not an varnel library backup."},
      {dir / "deck.veruzirav", P::LibraryBackup, std::nullopt, "invalid_external_file_metadata",
       "The selected file does not contain valid varnel metadata."},
      {dir / "plain.txt", P::LibraryBackup, std::nullopt, "invalid_external_file_metadata",
       "The selected file does not contain valid varnel metadata."},
  };
  std::uint64_t index = 0;
  for (const auto& c : cases) {
    const std::string id = file_operation_id("cases", index++);
    pick.hand(c.file);
    auto staged = pick.run(c.purpose, id);
    const std::string label = c.file.filename().string() + " as " + std::string(purpose_name(c.purpose));
    if (c.kind) {
      ASSERT_TRUE(staged) << label << ": " << staged.error();
      ASSERT_TRUE(*staged);
      const StagedExternalFileDto& dto = **staged;
      EXPECT_EQ(dto.detected_kind, *c.kind) << label;
      EXPECT_EQ(dto.display_name, "picked.bin");
      EXPECT_EQ(dto.media_type, kind_media_type(*c.kind));
      EXPECT_EQ(dto.sha256, json::sha256_hex(read_file(c.file)));
      EXPECT_EQ(dto.expires_at, 1'700'000'000'000 + 604'800'000);
      EXPECT_EQ(pick.library.state_of(id), "staged");
      EXPECT_EQ(read_file(pick.library.root() / import_relative_path(id, kind_extension(*c.kind))),
                read_file(c.file));
    } else {
      ASSERT_FALSE(staged) << label;
      EXPECT_EQ(staged.error(), CommandError(c.code, c.message)) << label;
      EXPECT_EQ(pick.library.state_of(id), "(none)") << label;
    }
    EXPECT_FALSE(std::filesystem::exists(pick.library.root() / partial_relative_path(id))) << label;
  }
}

// Office documents are told apart by their content; the name's extension counts only for
// compound files and for plain text that may be CSV.
TEST(PickedFiles, DocumentsAreDetectedByContent) {
  Pick pick;
  using K = ExternalFileKind;
  struct Case {
    std::string file, name;
    std::optional<K> kind;
  };
  const std::vector<Case> cases = {
      {"document.docx", "a.bin", K::Docx},   {"workbook.xlsx", "a.bin", K::Excel},
      {"slides.pptx", "a.bin", K::Pptx},     {"text.odt", "a.bin", K::Odt},
      {"sheet.ods", "a.bin", K::Ods},        {"book.epub", "a.bin", K::Epub},
      {"notes.rtf", "a.bin", K::Rtf},        {"legacy.doc", "Report.DOC", K::Doc},
      {"legacy.doc", "legacy.xls", K::Excel}, {"legacy.doc", "slides.pps", K::Ppt},
      {"legacy.doc", "mail.msg", std::nullopt}, {"table.csv", "t.csv", K::Csv},
      {"table.csv", "t.txt", std::nullopt},  {"plain.zip", "a.docx", std::nullopt},
  };
  std::uint64_t index = 0;
  for (const auto& c : cases) {
    const std::string id = file_operation_id("documents", index++);
    pick.hand(testing::fixture(c.file), c.name);
    auto staged = pick.run(ExternalImportPurpose::Document, id);
    const std::string label = c.file + " named " + c.name;
    if (c.kind) {
      ASSERT_TRUE(staged && *staged) << label << ": " << staged.error();
      EXPECT_EQ((*staged)->detected_kind, *c.kind) << label;
    } else {
      ASSERT_FALSE(staged) << label;
      EXPECT_EQ(staged.error(), CommandError("unsupported_document_format",
                                             "The selected file is not a supported document type."))
          << label;
    }
  }
}

TEST(PickedFiles, ReportedSizesAndLimitsAreChecked) {
  Pick pick;
  const auto dir = pick.library.outside();
  write_file(dir / "doc.pdf", "%PDF-1.4 body");
  write_file(dir / "empty.pdf", "");
  pick.port.sources = {{dir / "doc.pdf", "doc.pdf", 1000}};
  EXPECT_EQ(pick.run(ExternalImportPurpose::PdfDocument).error(),
            CommandError("external_file_transfer_mismatch",
                         "The platform file adapter reported a different byte count than the staged file."));
  pick.hand(dir / "empty.pdf");
  EXPECT_EQ(pick.run(ExternalImportPurpose::PdfDocument).error().message,
            "The selected file is empty or exceeds the supported size limit.");
  pick.port.sources = {{dir / "doc.pdf", "a/b.pdf", std::nullopt}};
  EXPECT_EQ(pick.run(ExternalImportPurpose::PdfDocument).error().code, "invalid_external_file_name");
  EXPECT_EQ(pick.library.rows<std::int64_t>("SELECT count(*) FROM staged_external_imports"),
            (std::vector<std::tuple<std::int64_t>>{{0}}));
  EXPECT_TRUE(pick.library.import_files().empty());
}

TEST(PickedFiles, ARepeatedPickAnswersTheFirstWithoutADialog) {
  Pick pick;
  write_file(pick.library.outside() / "doc.pdf", "%PDF-1.4 body");
  pick.hand(pick.library.outside() / "doc.pdf");
  auto first = pick.run(ExternalImportPurpose::PdfDocument);
  ASSERT_TRUE(first && *first) << first.error();
  pick.library.set_now(1'800'000'000'000);
  auto again = pick.run(ExternalImportPurpose::Document);
  ASSERT_TRUE(again && *again);
  EXPECT_EQ(**again, **first);
  EXPECT_EQ(pick.port.dialogs, 1);

  pick.library.sql("UPDATE staged_external_imports SET state = 'released'");
  EXPECT_EQ(pick.run(ExternalImportPurpose::PdfDocument).error(),
            CommandError("external_file_operation_conflict",
                         "That external-file operation identifier is no longer reusable."));
  // A cancelled dialog stages nothing.
  pick.port.sources.clear();
  auto cancelled = pick.run(ExternalImportPurpose::PdfDocument, "ffffffffffffffffffffffffffffffff");
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);
}

TEST(PickedFiles, ASecondFinalisationOfOneIdentifierFindsTheFirst) {
  Pick pick;
  write_file(pick.library.outside() / "doc.pdf", "%PDF-1.4 body");
  pick.hand(pick.library.outside() / "doc.pdf");
  auto first = pick.run(ExternalImportPurpose::PdfDocument);
  ASSERT_TRUE(first && *first);
  // The same copy arrives again for the same identifier (the insert races and loses).
  write_file(pick.library.root() / partial_relative_path(kOperation), "%PDF-1.4 body");
  auto second = finalize_acquired_import(pick.library.database(), pick.library.paths(),
                                         pick.library.clock(), kOperation,
                                         ExternalImportPurpose::PdfDocument, {"doc.pdf", std::nullopt, 13});
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, **first);
  EXPECT_EQ(pick.library.import_files(), (std::vector<std::string>{std::string(kOperation) + ".pdf"}));
  // While the first is still staging, the second is refused.
  pick.library.sql("UPDATE staged_external_imports SET state = 'staging'");
  write_file(pick.library.root() / partial_relative_path(kOperation), "%PDF-1.4 body");
  EXPECT_EQ(finalize_acquired_import(pick.library.database(), pick.library.paths(), pick.library.clock(),
                                     kOperation, ExternalImportPurpose::PdfDocument,
                                     {"doc.pdf", std::nullopt, 13})
                .error()
                .code,
            "external_file_operation_conflict");
}

TEST(PickedFiles, SeveralFilesAreStagedUnderDerivedIdentifiersAndReplayed) {
  Pick pick;
  const auto dir = pick.library.outside();
  write_file(dir / "a.pdf", "%PDF-1.4 a");
  write_file(dir / "b.txt", "not a pdf");
  write_file(dir / "c.pdf", "%PDF-1.4 c");
  pick.port.sources = {{dir / "a.pdf", "a.pdf", std::nullopt},
                       {dir / "b.txt", "b.txt", std::nullopt},
                       {dir / "c.pdf", "c.pdf", std::nullopt}};
  const StageExternalImportInput input{std::string(kOperation), ExternalImportPurpose::PdfDocument};
  auto picked = select_and_stage_imports(pick.library.database(), pick.library.paths(),
                                         pick.library.clock(), pick.port, pick.shell, input);
  ASSERT_TRUE(picked) << picked.error();
  ASSERT_EQ(picked->files.size(), 2u);
  EXPECT_EQ(picked->files[0].id, file_operation_id(kOperation, 0));
  EXPECT_EQ(picked->files[1].id, file_operation_id(kOperation, 2));
  EXPECT_EQ(picked->skipped, (std::vector<SkippedExternalFileDto>{{"b.txt", "The selected file is not a PDF."}}));
  // The replay stops at the first index without a row (file 1 was skipped).
  auto replay = select_and_stage_imports(pick.library.database(), pick.library.paths(),
                                         pick.library.clock(), pick.port, pick.shell, input);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->files, (std::vector<StagedExternalFileDto>{picked->files[0]}));
  EXPECT_TRUE(replay->skipped.empty());
  EXPECT_EQ(pick.port.dialogs, 1);

  auto destinations = pick_destinations(pick.library.paths(), std::string(kOperation),
                                        ExternalImportPurpose::Image);
  EXPECT_EQ(destinations(50).error(),
            CommandError("external_file_too_many", "Choose at most 50 files at once."));
  auto last = destinations(49);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->path, pick.library.root() / partial_relative_path(file_operation_id(kOperation, 49)));
  EXPECT_EQ(last->max_bytes, 26'214'400u);
}

}  // namespace
}  // namespace varnel::transfers
