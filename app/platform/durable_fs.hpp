#pragma once

// Durable file writes: after a crash a file written here has either its old or its new content,
// and a folder created here still exists.
//
// Errors carry a std::errc-style code and a message. The refusals made here use these codes and
// fixed messages; other failures carry the operating system's code and text.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "app/foundation/error.hpp"
#include "app/foundation/expected.hpp"

namespace varnel::platform::durable_fs {

struct IoError {
  std::error_code code;
  std::string message;

  bool operator==(const IoError&) const = default;
};

template <class T>
using IoResult = Expected<T, IoError>;

inline constexpr std::string_view kNoExplicitParent =
    "The persistence path must have an explicit parent directory.";
inline constexpr std::string_view kParentNotDirectory = "The persistence parent is not a directory.";
inline constexpr std::string_view kNotDurableDirectory =
    "Directory durability requires an existing non-symlink directory.";
inline constexpr std::string_view kDestinationNotRegular =
    "A replacement destination must be a regular file or absent.";
inline constexpr std::string_view kNoPrivateTemporary =
    "Could not reserve a private publication file without replacing existing evidence.";

// Names tried in a row before a durable write gives up on finding a free temporary name.
inline constexpr int kTemporaryNameAttempts = 128;

// Flushes one file's data and metadata to stable storage.
IoResult<void> sync_file(const std::filesystem::path& path);

// Flushes a folder's list of entries to stable storage. A symbolic link is refused.
IoResult<void> sync_directory(const std::filesystem::path& path);

// Creates a folder and its missing parents one level at a time, flushing each new folder and its
// parent. A symbolic link on the way counts as "not a directory".
IoResult<void> create_directories(const std::filesystem::path& path);

// Replaces or creates `destination` atomically and durably: a private temporary file in the
// same folder is written, flushed and renamed over it, then the folder is flushed. On failure
// the destination keeps its old content (or stays absent) and the temporary file is removed.
IoResult<void> write_replacing_file(const std::filesystem::path& destination,
                                    std::span<const std::byte> bytes);
IoResult<void> write_replacing_file(const std::filesystem::path& destination,
                                    std::string_view bytes);

// The temporary file name of a durable write: ".varnel-write-{pid}-{sequence}.partial".
std::string temporary_file_name(std::int64_t process_id, std::uint64_t sequence);

// The sequence number the next durable write of this process will try first.
std::uint64_t next_temporary_sequence();

// The command error for a failed durable operation ("file_error"; the detail goes to the log).
CommandError to_command_error(const IoError& error);

}  // namespace varnel::platform::durable_fs
