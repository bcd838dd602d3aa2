#include "app/platform/external_files.hpp"

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/platform/tests/platform_test_support.hpp"

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using external_files::copy_bounded;
using external_files::publish_atomic;
using testing::TempDir;

// Stands in for the shell's portal dialogs: answers every dialog from its own thread with the
// scripted answer, or ends without answering.
class ScriptedDialogs final : public FileDialogs {
 public:
  explicit ScriptedDialogs(std::optional<DialogAnswer> answer) : answer_(std::move(answer)) {}

  void show(FileDialogKind kind, const ExternalFileRequest& request, DialogReply reply) override {
    {
      std::lock_guard lock(mutex_);
      kinds_.push_back(kind);
      titles_.push_back(request.title);
    }
    std::thread([answer = answer_, reply = std::move(reply)]() mutable {
      if (answer) reply.send(std::move(*answer));
      // Without an answer the reply is released unanswered, as when the dialog thread dies.
    }).detach();
  }

  std::vector<FileDialogKind> kinds() {
    std::lock_guard lock(mutex_);
    return kinds_;
  }

 private:
  std::optional<DialogAnswer> answer_;
  std::mutex mutex_;
  std::vector<FileDialogKind> kinds_;
  std::vector<std::string> titles_;
};

ShellHandle shell_answering(std::optional<DialogAnswer> answer) {
  return ShellHandle{"app.varnel.Varnel", std::make_shared<ScriptedDialogs>(std::move(answer)), {}};
}

DialogAnswer picked(std::vector<fs::path> paths) {
  std::vector<PickedFile> files(paths.begin(), paths.end());
  return files;
}

ExternalFileRequest request() {
  return ExternalFileRequest{"Import a document", std::nullopt, {{"PDF", {"pdf"}}}};
}

// ---------------------------------------------------------------------------------------------
// Bounded copy

TEST(CopyBounded, ExactLimitIsAcceptedOneMoreByteIsNot) {
  TempDir dir;
  testing::write_file(dir / "source.pdf", std::string(1000, 'x'));
  auto exact = copy_bounded(dir / "source.pdf", dir / "imports/a.pdf", 1000);
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(*exact, 1000u);
  EXPECT_EQ(testing::read_file(dir / "imports/a.pdf"), std::string(1000, 'x'));

  auto over = copy_bounded(dir / "source.pdf", dir / "imports/b.pdf", 999);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), CommandError("external_file_too_large",
                                       "The selected file is larger than this import supports."));
  EXPECT_FALSE(fs::exists(dir / "imports/b.pdf"));
}

TEST(CopyBounded, LargeFileStreamsThroughTheBufferAndStopsAtTheLimit) {
  TempDir dir;
  std::string content(3 * external_files::kCopyBufferBytes + 17, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
  testing::write_file(dir / "big.bin", content);
  auto copied = copy_bounded(dir / "big.bin", dir / "copy.bin", content.size());
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, content.size());
  EXPECT_EQ(testing::read_file(dir / "copy.bin"), content);

  auto too_big = copy_bounded(dir / "big.bin", dir / "cut.bin", external_files::kCopyBufferBytes);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().code, "external_file_too_large");
  EXPECT_FALSE(fs::exists(dir / "cut.bin"));
}

TEST(CopyBounded, SourceAndDestinationChecks) {
  TempDir dir;
  testing::write_file(dir / "real.txt", "content");
  fs::create_symlink(dir / "real.txt", dir / "link.txt");
  fs::create_directory(dir / "folder");
  testing::write_file(dir / "existing", "keep me");

  auto via_link = copy_bounded(dir / "link.txt", dir / "from-link", 100);
  ASSERT_TRUE(via_link);
  EXPECT_EQ(testing::read_file(dir / "from-link"), "content");

  struct Case {
    fs::path source;
    fs::path destination;
    std::string code;
  };
  const Case cases[] = {
      {dir / "folder", dir / "d1", "external_file_missing"},
      {"/dev/null", dir / "d2", "external_file_missing"},
      {dir / "absent", dir / "d3", "file_error"},
      {dir / "real.txt", dir / "existing", "file_error"},
  };
  for (const Case& c : cases) {
    auto copied = copy_bounded(c.source, c.destination, 100);
    ASSERT_FALSE(copied) << c.source;
    EXPECT_EQ(copied.error().code, c.code) << c.source;
  }
  EXPECT_EQ(testing::read_file(dir / "existing"), "keep me");
  EXPECT_FALSE(fs::exists(dir / "d1"));
}

// ---------------------------------------------------------------------------------------------
// Atomic publication

TEST(PublishAtomic, ReplacesOnlyWithACompleteCopy) {
  TempDir dir;
  testing::write_file(dir / "prepared.pdf", "new export");
  testing::write_file(dir / "out/guide.pdf", "old file");
  auto written = publish_atomic(dir / "prepared.pdf", dir / "out/guide.pdf", 10);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, 10u);
  EXPECT_EQ(testing::read_file(dir / "out/guide.pdf"), "new export");

  // The prepared file grew beyond its recorded size: the copy fails, the old file stays.
  testing::write_file(dir / "prepared.pdf", "a much longer export");
  auto failed = publish_atomic(dir / "prepared.pdf", dir / "out/guide.pdf", 10);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "external_file_too_large");
  EXPECT_EQ(testing::read_file(dir / "out/guide.pdf"), "new export");
  EXPECT_FALSE(fs::exists(dir / "out/.guide.pdf.varnel-partial"));
}

TEST(PublishAtomic, LeftoverTemporaryIsReplacedAndRefusals) {
  TempDir dir;
  testing::write_file(dir / "prepared.bin", "data");
  testing::write_file(dir / "out/.deck.varneldeck.varnel-partial", "left over");
  ASSERT_TRUE(publish_atomic(dir / "prepared.bin", dir / "out/deck.varneldeck", 4));
  EXPECT_EQ(testing::read_file(dir / "out/deck.varneldeck"), "data");
  EXPECT_FALSE(fs::exists(dir / "out/.deck.varneldeck.varnel-partial"));

  auto missing = publish_atomic(dir / "gone.bin", dir / "out/x", 4);
  EXPECT_EQ(missing.error(), CommandError("prepared_export_missing",
                                          "The prepared export is no longer available."));
  auto no_parent = publish_atomic(dir / "prepared.bin", "x.bin", 4);
  EXPECT_EQ(no_parent.error(), CommandError("invalid_export_destination",
                                            "The selected export destination is invalid."));
  // A folder in the way is not replaced.
  fs::create_directories(dir / "out/folder/inside");
  auto onto_folder = publish_atomic(dir / "prepared.bin", dir / "out/folder", 4);
  EXPECT_EQ(onto_folder.error().code, "file_error");
  EXPECT_TRUE(fs::is_directory(dir / "out/folder/inside"));
  EXPECT_FALSE(fs::exists(dir / "out/.folder.varnel-partial"));
}

TEST(ExportTemporary, NamedAfterTheDestination) {
  EXPECT_EQ(external_files::export_temporary_path("/home/l/guide.pdf"),
            fs::path("/home/l/.guide.pdf.varnel-partial"));
  EXPECT_EQ(external_files::export_temporary_path(fs::path("/home/l/\xff.pdf")),
            fs::path("/home/l/.export.varnel-partial"));
}

// ---------------------------------------------------------------------------------------------
// Dialog operations

TEST(ExternalFilePort, SingleImport) {
  TempDir dir;
  testing::write_file(dir / "Lecture notes.pdf", "%PDF-1.7");
  DesktopExternalFilePort port;

  auto imported = port.acquire_import(shell_answering(picked({dir / "Lecture notes.pdf"})), request(),
                                      ImportDestination{dir / "imports/1.pdf", 100})
                      .get();
  ASSERT_TRUE(imported) << imported.error();
  ASSERT_TRUE(*imported);
  EXPECT_EQ((*imported)->display_name, "Lecture notes.pdf");
  EXPECT_FALSE((*imported)->media_type);
  EXPECT_EQ((*imported)->byte_size, 8u);
  EXPECT_EQ(testing::read_file(dir / "imports/1.pdf"), "%PDF-1.7");

  auto cancelled = port.acquire_import(shell_answering(DialogAnswer()), request(),
                                       ImportDestination{dir / "imports/2.pdf", 100})
                       .get();
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);
  EXPECT_FALSE(fs::exists(dir / "imports/2.pdf"));
}

TEST(ExternalFilePort, DialogFailures) {
  TempDir dir;
  DesktopExternalFilePort port;
  const ImportDestination destination{dir / "imports/x.pdf", 100};

  auto interrupted = port.acquire_import(shell_answering(std::nullopt), request(), destination).get();
  EXPECT_EQ(interrupted.error(),
            CommandError("external_file_dialog_interrupted",
                         "The system file dialog closed before varnel received its result. Try again."));
  auto headless = port.acquire_import(ShellHandle{}, request(), destination).get();
  EXPECT_EQ(headless.error().code, "external_file_dialog_interrupted");

  const DialogAnswer uri = std::vector<PickedFile>{PickedFile(NonFileReference{"content://provider/1"})};
  auto unsupported = port.acquire_import(shell_answering(uri), request(), destination).get();
  EXPECT_EQ(unsupported.error(),
            CommandError("external_file_reference_unsupported",
                         "The selected file could not be accessed by this desktop build."));

  // A blocking pool that drops the work instead of running it.
  ShellHandle dropping = shell_answering(picked({dir / "whatever"}));
  dropping.spawn_blocking = [](std::function<void()>) {};
  auto dropped = port.acquire_import(dropping, request(), destination).get();
  EXPECT_EQ(dropped.error(),
            CommandError("external_file_copy_interrupted",
                         "The external file operation ended before it completed. Try again."));
}

TEST(ExternalFilePort, NonUtf8FileNameIsShownAsSelectedFile) {
  TempDir dir;
  const fs::path odd = dir / "caf\xe9.pdf";
  testing::write_file(odd, "x");
  DesktopExternalFilePort port;
  auto imported = port.acquire_import(shell_answering(picked({odd})), request(),
                                      ImportDestination{dir / "imports/1.pdf", 10})
                      .get();
  ASSERT_TRUE(imported && *imported);
  EXPECT_EQ((*imported)->display_name, "selected file");
}

TEST(ExternalFilePort, MultipleImports) {
  TempDir dir;
  std::vector<fs::path> files;
  for (int i = 0; i < 51; ++i) {
    files.push_back(dir / ("page-" + std::to_string(i) + ".png"));
    testing::write_file(files.back(), std::string(static_cast<std::size_t>(i + 1), 'p'));
  }
  DesktopExternalFilePort port;
  auto to_imports = [&](std::size_t index) -> Result<ImportDestination> {
    return ImportDestination{dir / "imports" / (std::to_string(index) + ".png"), 1000};
  };

  auto too_many = port.acquire_imports(shell_answering(picked(files)), request(), 50, to_imports).get();
  EXPECT_EQ(too_many.error(),
            CommandError("external_file_too_many", "Choose at most 50 files at once."));
  EXPECT_FALSE(fs::exists(dir / "imports"));

  files.pop_back();
  auto fifty = port.acquire_imports(shell_answering(picked(files)), request(), 50, to_imports).get();
  ASSERT_TRUE(fifty) << fifty.error();
  ASSERT_EQ(fifty->size(), 50u);
  EXPECT_EQ((*fifty)[49].display_name, "page-49.png");
  EXPECT_EQ((*fifty)[49].byte_size, 50u);

  auto cancelled = port.acquire_imports(shell_answering(DialogAnswer()), request(), 50, to_imports).get();
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->empty());
}

TEST(ExternalFilePort, SecondOfThreeFailingEndsTheOperation) {
  TempDir dir;
  testing::write_file(dir / "a.png", "a");
  testing::write_file(dir / "b.png", "too large for its destination");
  testing::write_file(dir / "c.png", "c");
  DesktopExternalFilePort port;
  auto result = port.acquire_imports(
                        shell_answering(picked({dir / "a.png", dir / "b.png", dir / "c.png"})),
                        request(), 50,
                        [&](std::size_t index) -> Result<ImportDestination> {
                          return ImportDestination{dir / "imports" / std::to_string(index), 4};
                        })
                    .get();
  EXPECT_EQ(result.error().code, "external_file_too_large");
  EXPECT_EQ(testing::read_file(dir / "imports/0"), "a");
  EXPECT_FALSE(fs::exists(dir / "imports/1"));
  EXPECT_FALSE(fs::exists(dir / "imports/2"));
}

TEST(ExternalFilePort, PublishExport) {
  TempDir dir;
  testing::write_file(dir / "prepared.pdf", "guide");
  DesktopExternalFilePort port;
  auto shell = shell_answering(picked({dir / "Desktop/My guide.pdf"}));
  auto published =
      port.publish_export(shell, ExternalFileRequest{"Save", "guide.pdf", {}},
                          ExportSource{dir / "prepared.pdf", "ignored", "application/pdf", 5})
          .get();
  ASSERT_TRUE(published) << published.error();
  ASSERT_TRUE(*published);
  EXPECT_EQ((*published)->display_name, "My guide.pdf");
  EXPECT_EQ((*published)->destination_kind, "desktop_file");
  EXPECT_EQ((*published)->byte_size, 5u);
  EXPECT_EQ(testing::read_file(dir / "Desktop/My guide.pdf"), "guide");
  EXPECT_EQ(std::dynamic_pointer_cast<ScriptedDialogs>(shell.dialogs)->kinds(),
            std::vector<FileDialogKind>{FileDialogKind::Save});
  EXPECT_TRUE(fs::exists(dir / "prepared.pdf"));  // the source is never deleted

  auto cancelled = port.publish_export(shell_answering(DialogAnswer()), ExternalFileRequest{},
                                       ExportSource{dir / "prepared.pdf", "", "", 5})
                       .get();
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);
}

}  // namespace
}  // namespace varnel::platform
