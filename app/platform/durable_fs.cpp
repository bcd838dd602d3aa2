#include "app/platform/durable_fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "app/platform/unique_fd.hpp"

namespace varnel::platform::durable_fs {

namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> g_temporary_sequence{0};

IoError os_error(int error_number) {
  const std::error_code code(error_number, std::generic_category());
  return IoError{code, code.message()};
}

IoError refusal(std::errc code, std::string_view message) {
  return IoError{std::make_error_code(code), std::string(message)};
}

IoResult<void> fsync_retrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return unexpected(os_error(errno));
  }
  return {};
}

// Drops redundant trailing separators so that the parent of "a/b/" is "a".
fs::path without_trailing_separator(fs::path path) {
  while (!path.has_filename() && path.has_relative_path()) {
    fs::path parent = path.parent_path();
    if (parent == path) break;
    path = std::move(parent);
  }
  return path;
}

}  // namespace

IoResult<void> sync_file(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return unexpected(os_error(errno));
  if (auto synced = fsync_retrying(fd.get()); !synced) return synced;
  return {};
}

IoResult<void> sync_directory(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return unexpected(os_error(errno));
  if (!S_ISDIR(status.st_mode)) {
    return unexpected(refusal(std::errc::not_a_directory, kNotDurableDirectory));
  }
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return unexpected(os_error(errno));
  return fsync_retrying(fd.get());
}

IoResult<void> create_directories(const fs::path& requested) {
  const fs::path target = without_trailing_separator(requested);
  // Walk up to the first folder that exists, remembering the missing ones.
  std::vector<fs::path> missing;
  fs::path current = target;
  while (true) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) break;
      return unexpected(refusal(std::errc::not_a_directory, kParentNotDirectory));
    }
    if (errno != ENOENT) return unexpected(os_error(errno));
    missing.push_back(current);
    fs::path parent = current.parent_path();
    if (parent.empty() || parent == current) {
      return unexpected(refusal(std::errc::invalid_argument, kNoExplicitParent));
    }
    current = std::move(parent);
  }

  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const fs::path& folder = *it;
    if (::mkdir(folder.c_str(), 0777) != 0) {
      const int error_number = errno;
      if (error_number != EEXIST) return unexpected(os_error(error_number));
      // Another writer created it meanwhile; fine when it is a folder.
      struct stat status {};
      if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return unexpected(os_error(EEXIST));
      }
    }
    if (auto synced = sync_directory(folder); !synced) return synced;
    const fs::path parent = folder.parent_path();
    if (parent.empty()) return unexpected(refusal(std::errc::invalid_argument, kNoExplicitParent));
    if (auto synced = sync_directory(parent); !synced) return synced;
  }
  return {};
}

std::string temporary_file_name(std::int64_t process_id, std::uint64_t sequence) {
  return ".varnel-write-" + std::to_string(process_id) + "-" + std::to_string(sequence) +
         ".partial";
}

std::uint64_t next_temporary_sequence() { return g_temporary_sequence.load(); }

IoResult<void> write_replacing_file(const fs::path& destination, std::span<const std::byte> bytes) {
  const fs::path target = without_trailing_separator(destination);
  const fs::path parent = target.parent_path();
  if (parent.empty() || !target.has_filename()) {
    return unexpected(refusal(std::errc::invalid_argument, kNoExplicitParent));
  }
  if (auto created = durable_fs::create_directories(parent); !created) return created;

  struct stat status {};
  if (::lstat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      return unexpected(refusal(std::errc::invalid_argument, kDestinationNotRegular));
    }
  } else if (errno != ENOENT) {
    return unexpected(os_error(errno));
  }

  // Reserve a private temporary file; a name left over from an earlier process is skipped,
  // never overwritten.
  const auto pid = static_cast<std::int64_t>(::getpid());
  fs::path temporary;
  int opened = -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::uint64_t sequence = g_temporary_sequence.fetch_add(1);
    temporary = parent / temporary_file_name(pid, sequence);
    opened = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (opened >= 0) break;
    if (errno != EEXIST) return unexpected(os_error(errno));
  }
  UniqueFd fd(opened);
  if (!fd.valid()) return unexpected(refusal(std::errc::file_exists, kNoPrivateTemporary));

  auto discard_temporary = [&](IoError error) -> IoResult<void> {
    fd.reset();
    ::unlink(temporary.c_str());
    return unexpected(std::move(error));
  };

  const auto* data = reinterpret_cast<const char*>(bytes.data());
  std::size_t remaining = bytes.size();
  while (remaining > 0) {
    const ssize_t written = ::write(fd.get(), data, remaining);
    if (written < 0) {
      if (errno == EINTR) continue;
      return discard_temporary(os_error(errno));
    }
    data += written;
    remaining -= static_cast<std::size_t>(written);
  }
  if (auto synced = fsync_retrying(fd.get()); !synced) return discard_temporary(synced.error());
  if (fd.close_checked() != 0) return discard_temporary(os_error(errno));

  if (::rename(temporary.c_str(), target.c_str()) != 0) return discard_temporary(os_error(errno));
  return sync_directory(parent);
}

IoResult<void> write_replacing_file(const fs::path& destination, std::string_view bytes) {
  return write_replacing_file(
      destination, std::span<const std::byte>(reinterpret_cast<const std::byte*>(bytes.data()),
                                              bytes.size()));
}

CommandError to_command_error(const IoError& error) { return CommandError::io(error.message); }

}  // namespace varnel::platform::durable_fs
