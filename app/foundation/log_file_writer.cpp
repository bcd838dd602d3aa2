#include "app/foundation/log_file_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "app/foundation/logging.hpp"

namespace varnel::logging {
namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

int open_for_append(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of bytes; on failure reports how much was written before it.
Expected<void, std::string> write_all(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(errno_text(errno));
    }
    if (n == 0) return unexpected(std::string("The diagnostic log file accepted no bytes."));
    written += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Expected<LogFileWriter, std::string> LogFileWriter::open(const std::filesystem::path& path,
                                                         std::uint64_t maximum_bytes) {
  struct stat info {};
  const std::uint64_t size = ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  const int fd = open_for_append(path);
  if (fd < 0) return unexpected(errno_text(errno));
  return LogFileWriter(path, fd, size, maximum_bytes);
}

LogFileWriter::LogFileWriter(std::filesystem::path path, int fd, std::uint64_t size, std::uint64_t maximum_bytes)
    : path_(std::move(path)), fd_(fd), bytes_written_(size), maximum_bytes_(maximum_bytes) {
  const std::filesystem::path parent = path_.parent_path();
  previous_path_ = (parent.empty() ? std::filesystem::path(".") : parent) / kPreviousLogFileName;
  buffer_.reserve(kWriterBufferBytes);
}

LogFileWriter::LogFileWriter(LogFileWriter&& other) noexcept
    : path_(std::move(other.path_)),
      previous_path_(std::move(other.previous_path_)),
      fd_(other.fd_),
      buffer_(std::move(other.buffer_)),
      bytes_written_(other.bytes_written_),
      maximum_bytes_(other.maximum_bytes_) {
  other.fd_ = -1;
  other.buffer_.clear();
}

LogFileWriter& LogFileWriter::operator=(LogFileWriter&& other) noexcept {
  if (this != &other) {
    close_file();
    path_ = std::move(other.path_);
    previous_path_ = std::move(other.previous_path_);
    fd_ = other.fd_;
    buffer_ = std::move(other.buffer_);
    bytes_written_ = other.bytes_written_;
    maximum_bytes_ = other.maximum_bytes_;
    other.fd_ = -1;
    other.buffer_.clear();
  }
  return *this;
}

LogFileWriter::~LogFileWriter() { close_file(); }

void LogFileWriter::close_file() {
  if (fd_ < 0) return;
  (void)flush_buffer();
  ::close(fd_);
  fd_ = -1;
  buffer_.clear();
}

Expected<void, std::string> LogFileWriter::flush_buffer() {
  if (fd_ < 0 || buffer_.empty()) return {};
  std::size_t written = 0;
  auto result = write_all(fd_, buffer_, written);
  // What reached the file leaves the buffer; the rest is retried with the next write.
  buffer_.erase(0, written);
  return result;
}

Expected<void, std::string> LogFileWriter::rotate() {
  if (fd_ >= 0) {
    auto flushed = flush_buffer();
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    if (!flushed) return flushed;
  }
  ::unlink(previous_path_.c_str());
  struct stat info {};
  if (::stat(path_.c_str(), &info) == 0 && ::rename(path_.c_str(), previous_path_.c_str()) != 0) {
    return unexpected(errno_text(errno));
  }
  const int fd = open_for_append(path_);
  if (fd < 0) return unexpected(errno_text(errno));
  fd_ = fd;
  bytes_written_ = 0;
  return {};
}

Expected<void, std::string> LogFileWriter::append(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kWriterBufferBytes) {
    auto flushed = flush_buffer();
    if (!flushed) return flushed;
  }
  if (bytes.size() >= kWriterBufferBytes) {
    std::size_t written = 0;
    return write_all(fd_, bytes, written);
  }
  buffer_.append(bytes);
  return {};
}

Expected<void, std::string> LogFileWriter::write_line(std::string_view line) {
  const std::uint64_t needed = saturating_add(line.size(), 1);
  const bool over_limit = bytes_written_ > 0 && saturating_add(bytes_written_, needed) > maximum_bytes_;
  if (over_limit || fd_ < 0) {
    auto rotated = rotate();
    if (!rotated) return rotated;
  }
  if (fd_ < 0) return unexpected(std::string("The diagnostic writer is closed."));
  auto appended = append(line);
  if (appended) appended = append("\n");
  if (!appended) return appended;
  bytes_written_ = saturating_add(bytes_written_, needed);
  return {};
}

}  // namespace varnel::logging
