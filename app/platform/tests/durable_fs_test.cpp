#include "app/platform/durable_fs.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <gtest/gtest.h>

#include "app/platform/tests/platform_test_support.hpp"

namespace varnel::platform::durable_fs {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DurableWrite, CreatesMissingFoldersAndTheFile) {
  TempDir dir;
  const fs::path destination = dir / "a/b/c/file.json";
  ASSERT_TRUE(write_replacing_file(destination, std::string_view("{\"v\":1}")));
  EXPECT_EQ(testing::read_file(destination), "{\"v\":1}");
  EXPECT_EQ(entries(dir / "a/b/c"), std::vector<std::string>{"file.json"});
  // Written privately: readable and writable by the owner only.
  EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(DurableWrite, ReplacesContentAtomicallyAndLeavesNoTemporaryFile) {
  TempDir dir;
  const fs::path destination = dir / "state.json";
  const std::string old_content = "old content that is longer than the new one";
  testing::write_file(destination, old_content);
  // A reader that opened the old file keeps seeing all of it: the new content arrives as a
  // new file renamed into place, never as a rewrite of the old one.
  std::ifstream reader(destination, std::ios::binary);
  ASSERT_TRUE(write_replacing_file(destination, std::string_view("new")));
  EXPECT_EQ(testing::read_file(destination), "new");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()),
            old_content);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"state.json"});
}

TEST(DurableWrite, EmptyContentIsWritten) {
  TempDir dir;
  ASSERT_TRUE(write_replacing_file(dir / "empty", std::string_view()));
  EXPECT_TRUE(fs::is_regular_file(dir / "empty"));
  EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
}

TEST(DurableWrite, FolderOrLinkDestinationIsRefusedAndNothingIsWritten) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  testing::write_file(dir / "target", "target");
  fs::create_symlink(dir / "target", dir / "link");
  for (const char* name : {"folder", "link"}) {
    auto written = write_replacing_file(dir / name, std::string_view("new"));
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error().code, std::errc::invalid_argument);
    EXPECT_EQ(written.error().message, kDestinationNotRegular);
  }
  EXPECT_EQ(testing::read_file(dir / "target"), "target");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"folder", "link", "target"}));
}

TEST(DurableWrite, PathWithoutParentIsRefused) {
  auto written = write_replacing_file("relative-file", std::string_view("x"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, std::errc::invalid_argument);
  EXPECT_EQ(written.error().message, kNoExplicitParent);
}

TEST(DurableWrite, StaleTemporaryFilesAreSkippedNotOverwritten) {
  TempDir dir;
  const auto pid = static_cast<std::int64_t>(::getpid());
  const std::uint64_t next = next_temporary_sequence();
  const fs::path stale0 = dir / temporary_file_name(pid, next);
  const fs::path stale1 = dir / temporary_file_name(pid, next + 1);
  testing::write_file(stale0, "evidence 0");
  testing::write_file(stale1, "evidence 1");

  ASSERT_TRUE(write_replacing_file(dir / "out", std::string_view("fresh")));
  EXPECT_EQ(testing::read_file(dir / "out"), "fresh");
  EXPECT_EQ(testing::read_file(stale0), "evidence 0");
  EXPECT_EQ(testing::read_file(stale1), "evidence 1");
  EXPECT_EQ(temporary_file_name(42, 7), ".varnel-write-42-7.partial");
}

TEST(DurableWrite, GivesUpAfterTheNameLimitOfOccupiedTemporaryNames) {
  TempDir dir;
  const auto pid = static_cast<std::int64_t>(::getpid());
  const std::uint64_t next = next_temporary_sequence();
  for (int i = 0; i < kTemporaryNameAttempts; ++i) {
    testing::write_file(dir / temporary_file_name(pid, next + static_cast<std::uint64_t>(i)), "x");
  }
  auto written = write_replacing_file(dir / "out", std::string_view("fresh"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, std::errc::file_exists);
  EXPECT_EQ(written.error().message, kNoPrivateTemporary);
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(DurableWrite, FailedWriteKeepsTheOldContentAndRemovesTheTemporaryFile) {
  TempDir dir;
  const fs::path destination = dir / "out";
  testing::write_file(destination, "old");
  // A file-size limit makes the write of the new content fail half-way, in a child so that
  // the limit ends with it.
  const std::string report = testing::run_in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = write_replacing_file(destination, std::string_view("0123456789"));
    return written ? std::string("written") : written.error().code.message();
  });
  EXPECT_EQ(report, std::make_error_code(std::errc::file_too_large).message());
  EXPECT_EQ(testing::read_file(destination), "old");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out"});
}

TEST(DurableDirectories, CreatesEachLevelAndRefusesLinksAndFiles) {
  TempDir dir;
  ASSERT_TRUE(durable_fs::create_directories(dir / "x/y/z/"));
  EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
  ASSERT_TRUE(durable_fs::create_directories(dir / "x/y/z"));  // existing: fine

  fs::create_directory_symlink(dir / "x", dir / "link");
  auto through_link = durable_fs::create_directories(dir / "link/new");
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error().code, std::errc::not_a_directory);
  EXPECT_EQ(through_link.error().message, kParentNotDirectory);
  EXPECT_FALSE(fs::exists(dir / "x/new"));

  testing::write_file(dir / "file", "x");
  auto under_file = durable_fs::create_directories(dir / "file/new");
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error().code, std::errc::not_a_directory);
  auto at_file = durable_fs::create_directories(dir / "file");
  ASSERT_FALSE(at_file);
  EXPECT_EQ(at_file.error().message, kParentNotDirectory);

  auto relative = durable_fs::create_directories("no-parent-here");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().message, kNoExplicitParent);
}

TEST(DurableDirectories, SyncDirectoryRefusesLinksAndFiles) {
  TempDir dir;
  EXPECT_TRUE(sync_directory(dir.path()));
  fs::create_directory_symlink(dir.path(), dir / "link");
  testing::write_file(dir / "file", "x");
  for (const char* name : {"link", "file"}) {
    auto synced = sync_directory(dir / name);
    ASSERT_FALSE(synced) << name;
    EXPECT_EQ(synced.error().message, kNotDurableDirectory);
  }
  auto missing = sync_directory(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(sync_file(dir / "file"));
}

}  // namespace
}  // namespace varnel::platform::durable_fs
