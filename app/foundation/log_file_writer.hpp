#pragma once

// The diagnostic log file as the writer thread sees it: lines appended through an 8 KiB buffer,
// and the file moved to "varnel.previous.jsonl" before a line would take it past 2 MiB. Only
// one thread may use an instance.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/foundation/expected.hpp"

namespace varnel::logging {

inline constexpr std::size_t kWriterBufferBytes = 8192;

class LogFileWriter {
 public:
  // Opens (creating) path for appending; its current size counts towards the limit.
  static Expected<LogFileWriter, std::string> open(const std::filesystem::path& path,
                                                   std::uint64_t maximum_bytes);

  LogFileWriter(LogFileWriter&& other) noexcept;
  LogFileWriter& operator=(LogFileWriter&& other) noexcept;
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;
  ~LogFileWriter();  // writes what is buffered and closes the file

  // Appends line and a line feed, rotating first when the file is not empty and the line
  // would take it past the limit. A line longer than the limit goes whole into a fresh file.
  // After a failed rotation there is no open file and each later line retries the rotation.
  Expected<void, std::string> write_line(std::string_view line);

  // Hands the buffer to the file.
  Expected<void, std::string> flush_buffer();

  std::uint64_t bytes_written() const { return bytes_written_; }

 private:
  LogFileWriter(std::filesystem::path path, int fd, std::uint64_t size, std::uint64_t maximum_bytes);
  Expected<void, std::string> rotate();
  Expected<void, std::string> append(std::string_view bytes);
  void close_file();

  std::filesystem::path path_;
  std::filesystem::path previous_path_;
  int fd_ = -1;                  // -1 after a rotation failed part-way
  std::string buffer_;           // bytes not yet handed to the file
  std::uint64_t bytes_written_;  // size of the current file as far as this process knows
  std::uint64_t maximum_bytes_;
};

}  // namespace varnel::logging
