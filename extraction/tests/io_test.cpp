#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zembra/core/io.hpp"
#include "zembra/extractors/security.hpp"

namespace zembra::core::io {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zembra_io_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, std::size_t size) {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    return path;
  }

  static bool same_bytes(const FileBytes& bytes, std::size_t size) {
    if (bytes.size() != size) return false;
    for (std::size_t i = 0; i < size; ++i)
      if (bytes.data()[i] != static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF)) return false;
    return true;
  }

  fs::path dir_;
};

TEST_F(FileIo, FilesAroundOneMebibyteAreReadWholeIntoMemory) {
  // Small, exactly 1 MiB, one byte more, and empty: the same owned-buffer reading for all.
  for (const std::size_t size : {std::size_t{5}, std::size_t{1'048'576}, std::size_t{1'048'577}, std::size_t{0}}) {
    SCOPED_TRACE(size);
    auto bytes = open_file_bytes(write("f" + std::to_string(size), size));
    ASSERT_TRUE(bytes.ok()) << bytes.error().to_string();
    EXPECT_TRUE(same_bytes(*bytes, size));
    EXPECT_EQ(bytes->empty(), size == 0);
  }
}

TEST_F(FileIo, FilesWhoseSizeIsNotKnownAheadAreReadToTheirEnd) {
  // The kernel reports size 0 for this file; its content is produced as it is read.
  auto status = open_file_bytes("/proc/self/status");
  ASSERT_TRUE(status.ok()) << status.error().to_string();
  EXPECT_GT(status->size(), 100u);
  EXPECT_EQ(status->text().substr(0, 5), "Name:");
  // Past the cap even though the reported size was 0.
  auto capped = open_file_bytes("/proc/self/status", 10);
  ASSERT_FALSE(capped.ok());
  EXPECT_EQ(capped.error().kind(), ErrorKind::Security);
}

TEST_F(FileIo, TheCapIsInclusiveAndAnythingLargerFailsBeforeReading) {
  const fs::path path = write("capped", 4096);
  auto at_cap = open_file_bytes(path, 4096);
  ASSERT_TRUE(at_cap.ok());
  EXPECT_TRUE(same_bytes(*at_cap, 4096));
  auto over = open_file_bytes(path, 4095);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().to_string(), "Security violation: Content too large: 4096 bytes (max: 4095 bytes)");
  const auto* cause = over.error().source_as<extractors::security::SecurityError>();
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(cause->kind(), extractors::security::SecurityErrorKind::ContentTooLarge);
}

TEST_F(FileIo, MissingFilesFoldersAndFifosFailWithTheIoKindWithoutBlocking) {
  auto missing = open_file_bytes(dir_ / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(), "IO error: No such file or directory (os error 2)");
  EXPECT_EQ(missing.error().io_code(), std::errc::no_such_file_or_directory);

  auto folder = open_file_bytes(dir_);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().to_string(), "IO error: Not a regular file: " + dir_.string());

  // Opening a FIFO that has no writer would block forever.
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto from_fifo = open_file_bytes(fifo);
  ASSERT_FALSE(from_fifo.ok());
  EXPECT_EQ(from_fifo.error().kind(), ErrorKind::Io);
}

TEST_F(FileIo, ReadAtFillsTheBufferAndIsShortOnlyAtTheEnd) {
  auto file = ReadOnlyFile::open(write("ranged", 10'000));
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->size(), 10'000u);
  std::vector<std::uint8_t> buffer(4096);
  EXPECT_EQ(*file->read_at(0, buffer), 4096u);
  EXPECT_EQ(buffer[100], static_cast<std::uint8_t>(700 & 0xFF));
  EXPECT_EQ(*file->read_at(9'000, buffer), 1000u);
  EXPECT_EQ(buffer[0], static_cast<std::uint8_t>((9000 * 7 + 9000 / 251) & 0xFF));
  EXPECT_EQ(*file->read_at(20'000, buffer), 0u);
}

}  // namespace
}  // namespace zembra::core::io
