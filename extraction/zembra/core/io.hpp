#pragma once

// Reading files. Files are always read into memory with pread, never memory-mapped: a mapped
// file that another process truncates raises SIGBUS in whoever touches the lost pages, and a
// library cannot defend against that. Reads are bounded by a size cap, so a huge (or endless)
// file fails cleanly instead of exhausting memory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "zembra/result.hpp"

namespace zembra::core::io {

// The default cap of open_file_bytes: 1 GiB.
inline constexpr std::uint64_t kDefaultMaxFileBytes = std::uint64_t{1} << 30;

class ReadOnlyFile;
class FileBytes;
Result<FileBytes> read_whole_file(ReadOnlyFile& file, std::uint64_t max_bytes);

// The whole content of a file, owned.
class FileBytes {
 public:
  FileBytes() = default;

  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }

 private:
  friend Result<FileBytes> read_whole_file(ReadOnlyFile&, std::uint64_t);
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

// An open regular file, read by offset. Closed when dropped.
class ReadOnlyFile {
 public:
  // Opens a regular file for reading. A missing file, a directory, a device, a FIFO or a socket
  // fail with the Io kind (the operating-system error, or "Not a regular file: <path>").
  static Result<ReadOnlyFile> open(const std::filesystem::path& path);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The size when the file was opened; the file may change afterwards.
  std::uint64_t size() const { return size_; }

  // Reads at `offset` until `buffer` is full or the file ends; returns the count read (short
  // only at the end of the file). Interrupted reads are retried.
  Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const;

 private:
  ReadOnlyFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Reads the file as it is now, to its end (a file that grows or shrinks while it is read gives
// the bytes that were there when each part was read). More than `max_bytes` fails with the
// Security kind (ContentTooLarge) before anything that large is allocated.
Result<FileBytes> read_whole_file(ReadOnlyFile& file, std::uint64_t max_bytes = kDefaultMaxFileBytes);

// The library's file opener: the whole file in memory, or the I/O error.
Result<FileBytes> open_file_bytes(const std::filesystem::path& path,
                                  std::uint64_t max_bytes = kDefaultMaxFileBytes);

}  // namespace zembra::core::io
