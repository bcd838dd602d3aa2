#include "zembra/core/io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "zembra/extractors/security.hpp"

namespace zembra::core::io {
namespace {

ZembraError not_a_regular_file(const std::filesystem::path& path) {
  return ZembraError::io(std::make_error_code(std::errc::invalid_argument),
                         "Not a regular file: " + path.string());
}

// A buffer of `size` bytes, or nullptr when memory is short (the caller reports it).
std::unique_ptr<std::uint8_t[]> allocate(std::size_t size) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, 1)]);
}

ZembraError too_large(std::uint64_t size, std::uint64_t max) {
  return extractors::security::SecurityError::content_too_large(size, max).into_error();
}

}  // namespace

Result<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path) {
  // Look before opening: opening a FIFO for reading would block until a writer appears.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return ZembraError::io_from_errno(errno);
  if (!S_ISREG(info.st_mode)) return not_a_regular_file(path);
  // O_NONBLOCK keeps a path swapped for a FIFO in between from blocking; the second check
  // refuses it. It has no effect on regular files.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ZembraError::io_from_errno(errno);
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return ZembraError::io_from_errno(error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return not_a_regular_file(path);
  }
  return ReadOnlyFile(fd, static_cast<std::uint64_t>(info.st_size));
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t> ReadOnlyFile::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ZembraError::io_from_errno(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<FileBytes> read_whole_file(ReadOnlyFile& file, std::uint64_t max_bytes) {
  const std::uint64_t hint = file.size();
  if (hint > max_bytes) return too_large(hint, max_bytes);
  // Files of /proc and the like report size 0 but have content.
  std::size_t capacity = hint > 0 ? static_cast<std::size_t>(hint) : std::min<std::uint64_t>(max_bytes, 65536);
  auto data = allocate(capacity);
  if (!data) return ZembraError::io_from_errno(ENOMEM);
  std::size_t size = 0;
  while (true) {
    if (size == capacity) {
      // Full: look for one more byte before growing, so a file of exactly the expected size
      // is never copied.
      std::uint8_t extra = 0;
      const std::size_t got = ZEMBRA_TRY(file.read_at(size, {&extra, 1}));
      if (got == 0) break;
      if (size + 1 > max_bytes) return too_large(std::max<std::uint64_t>(hint, max_bytes + 1), max_bytes);
      const std::size_t grown = static_cast<std::size_t>(
          std::min<std::uint64_t>(max_bytes, std::max<std::uint64_t>(std::uint64_t{capacity} * 2, 65536)));
      auto bigger = allocate(grown);
      if (!bigger) return ZembraError::io_from_errno(ENOMEM);
      if (size > 0) std::memcpy(bigger.get(), data.get(), size);
      bigger[size++] = extra;
      data = std::move(bigger);
      capacity = grown;
      continue;
    }
    const std::size_t wanted = capacity - size;
    const std::size_t got = ZEMBRA_TRY(file.read_at(size, {data.get() + size, wanted}));
    size += got;
    if (got < wanted) break;  // the end of the file
  }
  FileBytes bytes;
  bytes.data_ = std::move(data);
  bytes.size_ = size;
  return bytes;
}

Result<FileBytes> open_file_bytes(const std::filesystem::path& path, std::uint64_t max_bytes) {
  ReadOnlyFile file = ZEMBRA_TRY(ReadOnlyFile::open(path));
  return read_whole_file(file, max_bytes);
}

}  // namespace zembra::core::io
