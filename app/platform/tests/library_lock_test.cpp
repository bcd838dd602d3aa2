#include "app/platform/library_lock.hpp"

#include <gtest/gtest.h>

#include "app/platform/tests/platform_test_support.hpp"

namespace varnel::platform::library_lock {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::TempDir;

// The lock is set once per process, so every case runs in a child of its own.
std::string outcome(const fs::path& root) {
  auto result = acquire_for_process(root);
  return result ? std::string("ok") : result.error();
}

TEST(LibraryLock, FirstStartCreatesTheRootAndAnEmptyLockFile) {
  TempDir dir;
  const fs::path root = dir / "data/app.varnel.Varnel";
  EXPECT_EQ(testing::run_in_child([&] { return outcome(root); }), "ok");
  EXPECT_TRUE(fs::is_directory(root));
  ASSERT_TRUE(fs::is_regular_file(root / "library-owner.lock"));
  EXPECT_EQ(fs::file_size(root / "library-owner.lock"), 0u);
}

TEST(LibraryLock, SecondProcessIsRefusedUntilTheFirstEnds) {
  TempDir dir;
  const fs::path root = dir.path();

  // The first process reports through a pipe of its own and then holds the library until it
  // is killed.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  ChildProcess holder([&](int release_fd) {
    ::close(ready[0]);
    testing::write_all(ready[1], outcome(root) + "\n");
    ::close(ready[1]);
    testing::read_until_eof(release_fd);
    return std::string();
  });
  ::close(ready[1]);
  std::string held;
  char c = 0;
  while (::read(ready[0], &c, 1) == 1 && c != '\n') held.push_back(c);
  ::close(ready[0]);
  ASSERT_EQ(held, "ok");

  EXPECT_EQ(testing::run_in_child([&] { return outcome(root); }), std::string(kInUseMessage));
  // The refusal leaves the library as it was.
  EXPECT_EQ(fs::file_size(root / "library-owner.lock"), 0u);

  // A crashed owner releases the lock with its process.
  holder.kill_hard();
  holder.wait();
  EXPECT_EQ(testing::run_in_child([&] { return outcome(root); }), "ok");
}

TEST(LibraryLock, SameRootTwiceSucceedsAndAnotherRootFails) {
  TempDir dir;
  const fs::path root = dir / "library";
  const std::string report = testing::run_in_child([&] {
    std::string out = outcome(root);
    out += "|" + outcome(dir.path() / "." / "library" / "");
    out += "|" + outcome(dir.path().string() + "//library");
    out += "|" + outcome(dir / "other");
    return out;
  });
  EXPECT_EQ(report, "ok|ok|ok|" + std::string(kOtherRootMessage));
  EXPECT_FALSE(fs::exists(dir / "other"));
}

TEST(LibraryLock, FolderInPlaceOfTheLockFileIsLeftUnchanged) {
  TempDir dir;
  fs::create_directories(dir / "library-owner.lock" / "inside");
  EXPECT_EQ(testing::run_in_child([&] { return outcome(dir.path()); }),
            std::string(kNotRegularMessage));
  EXPECT_TRUE(fs::is_directory(dir / "library-owner.lock" / "inside"));
}

TEST(LibraryLock, SymbolicLinkInPlaceOfTheLockFileIsRefused) {
  TempDir dir;
  testing::write_file(dir / "target", "keep");
  fs::create_symlink(dir / "target", dir / "library-owner.lock");
  EXPECT_EQ(testing::run_in_child([&] { return outcome(dir.path()); }),
            std::string(kNotRegularMessage));
  EXPECT_EQ(testing::read_file(dir / "target"), "keep");
}

TEST(LibraryLock, UncreatableRootReportsLibraryStorage) {
  TempDir dir;
  testing::write_file(dir / "file", "x");
  const std::string report = testing::run_in_child([&] { return outcome(dir / "file" / "root"); });
  EXPECT_EQ(report.rfind("Could not open library storage: ", 0), 0u) << report;
}

}  // namespace
}  // namespace varnel::platform::library_lock
