#include "app/transfers/transfer_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "app/platform/open_beneath.hpp"

namespace varnel::transfers {
namespace {

using platform::UniqueFd;

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The folder part and the file name of a relative path; empty folder for a bare name.
std::pair<std::string_view, std::string_view> split(std::string_view relative) {
  const auto slash = relative.find_last_of('/');
  if (slash == std::string_view::npos) return {{}, relative};
  return {relative.substr(0, slash), relative.substr(slash + 1)};
}

// A relative path made of plain components only.
bool is_plain_relative(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return false;
  std::size_t start = 0;
  while (true) {
    const auto slash = relative.find('/', start);
    const auto part = relative.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (!is_plain_name(part)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

Result<UniqueFd> open_folder(const std::filesystem::path& root, std::string_view folder) {
  if (folder.empty()) {
    UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return fail(file_error("open library folder", errno));
    return fd;
  }
  auto opened = platform::open_beneath(root, folder, O_RDONLY | O_DIRECTORY);
  if (!opened) return fail(file_error("open transfer folder", opened.error()));
  return std::move(*opened);
}

// The folder of `relative` opened beneath the root, with the file name; a missing folder is
// nullopt.
Result<std::optional<std::pair<UniqueFd, std::string>>> open_parent(
    const std::filesystem::path& root, std::string_view relative) {
  if (!is_plain_relative(relative)) {
    return fail("invalid_external_file_path", "The managed transfer path is not a plain path.");
  }
  auto [folder, name] = split(relative);
  if (folder.empty()) {
    auto fd = VARNEL_TRY(open_folder(root, folder));
    return std::make_optional(std::make_pair(std::move(fd), std::string(name)));
  }
  auto opened = platform::open_beneath(root, folder, O_RDONLY | O_DIRECTORY);
  if (!opened) {
    if (opened.error() == ENOENT) return std::nullopt;
    return fail(file_error("open transfer folder", opened.error()));
  }
  return std::make_optional(std::make_pair(std::move(*opened), std::string(name)));
}

std::int64_t clamp_size(off_t size) {
  return size < 0 ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

CommandError file_error(std::string_view what, int error_number) {
  std::string text(what);
  text += ": ";
  text += std::generic_category().message(error_number);
  return CommandError::io(text);
}

bool names_file_in(std::string_view relative, std::string_view folder) {
  if (relative.size() <= folder.size() + 1 || !relative.starts_with(folder) ||
      relative[folder.size()] != '/') {
    return false;
  }
  return is_plain_name(relative.substr(folder.size() + 1));
}

std::string partial_relative_path(std::string_view id) {
  std::string path(kImportsFolder);
  path += '/';
  path += id;
  path += ".partial";
  return path;
}

std::string import_relative_path(std::string_view id, std::string_view extension) {
  std::string path(kImportsFolder);
  path += '/';
  path += id;
  path += '.';
  path += extension;
  return path;
}

Result<Entry> inspect(const std::filesystem::path& root, std::string_view relative) {
  if (!is_plain_relative(relative)) return Entry{EntryKind::Other, 0};
  auto parent = VARNEL_TRY(open_parent(root, relative));
  if (!parent) return Entry{};
  struct stat status {};
  if (::fstatat(parent->first.get(), parent->second.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Entry{};
    return fail(file_error("inspect transfer file", errno));
  }
  if (!S_ISREG(status.st_mode)) return Entry{EntryKind::Other, 0};
  return Entry{EntryKind::Regular, clamp_size(status.st_size)};
}

Result<std::optional<UniqueFd>> open_regular(const std::filesystem::path& root,
                                             std::string_view relative) {
  if (!is_plain_relative(relative)) return std::nullopt;
  // Non-blocking, so that a FIFO planted under the name cannot stall the open.
  auto opened = platform::open_beneath(root, relative, O_RDONLY | O_NONBLOCK);
  if (!opened) {
    const int error = opened.error();
    if (error == ENOENT || error == ELOOP || error == ENOTDIR || error == EINVAL ||
        error == EISDIR || error == ENXIO) {
      return std::nullopt;
    }
    return fail(file_error("open transfer file", error));
  }
  struct stat status {};
  if (::fstat(opened->get(), &status) != 0) return fail(file_error("inspect transfer file", errno));
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  const int flags = ::fcntl(opened->get(), F_GETFL);
  if (flags >= 0) ::fcntl(opened->get(), F_SETFL, flags & ~O_NONBLOCK);
  return std::make_optional(std::move(*opened));
}

Result<FileDigest> hash_descriptor(int fd) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return fail(CommandError::io("SHA-256 could not be started"));
  }
  std::vector<unsigned char> buffer(kHashBufferBytes);
  std::uint64_t total = 0;
  off_t offset = 0;
  while (true) {
    const ssize_t read = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (read < 0) return fail(file_error("read transfer file", errno));
    if (read == 0) break;
    EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(read));
    const auto count = static_cast<std::uint64_t>(read);
    total = total > std::numeric_limits<std::uint64_t>::max() - count
                ? std::numeric_limits<std::uint64_t>::max()
                : total + count;
    offset += read;
  }
  if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return fail("external_file_size_invalid", "The selected file exceeds the supported integer range.");
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return FileDigest{static_cast<std::int64_t>(total), std::move(hex)};
}

Result<FileDigest> hash_file(const std::filesystem::path& root, std::string_view relative) {
  auto fd = VARNEL_TRY(open_regular(root, relative));
  if (!fd) return fail(file_error("open transfer file", ENOENT));
  return hash_descriptor(fd->get());
}

Result<void> verify_file(const std::filesystem::path& root, std::string_view relative,
                         std::int64_t byte_size, std::string_view sha256) {
  auto fd = VARNEL_TRY(open_regular(root, relative));
  if (!fd) return fail("external_file_missing", "The managed transfer file is missing.");
  struct stat status {};
  if (::fstat(fd->get(), &status) != 0) return fail(file_error("inspect transfer file", errno));
  if (clamp_size(status.st_size) != byte_size) {
    return fail("external_file_changed", "The managed transfer file no longer matches its recorded size.");
  }
  const FileDigest digest = VARNEL_TRY(hash_descriptor(fd->get()));
  if (digest.byte_size != byte_size || digest.sha256 != sha256) {
    return fail("external_file_changed",
                "The managed transfer file no longer matches its recorded content.");
  }
  return {};
}

Result<void> remove_file(const std::filesystem::path& root, std::string_view relative) {
  auto parent = VARNEL_TRY(open_parent(root, relative));
  if (!parent) return {};
  if (::unlinkat(parent->first.get(), parent->second.c_str(), 0) != 0 && errno != ENOENT) {
    return fail(file_error("remove transfer file", errno));
  }
  return {};
}

Result<void> rename_in_folder(const std::filesystem::path& root, std::string_view from_relative,
                              std::string_view to_relative) {
  auto [from_folder, from_name] = split(from_relative);
  auto [to_folder, to_name] = split(to_relative);
  if (from_folder != to_folder || !is_plain_relative(from_relative) ||
      !is_plain_relative(to_relative)) {
    return fail("invalid_external_file_path", "The managed transfer path is not a plain path.");
  }
  auto folder = VARNEL_TRY(open_folder(root, from_folder));
  const std::string from(from_name), to(to_name);
  if (::renameat(folder.get(), from.c_str(), folder.get(), to.c_str()) != 0) {
    return fail(file_error("rename transfer file", errno));
  }
  return {};
}

Result<void> sync_file(const std::filesystem::path& root, std::string_view relative) {
  auto fd = VARNEL_TRY(open_regular(root, relative));
  if (!fd) return fail(file_error("open transfer file", ENOENT));
  if (::fsync(fd->get()) != 0) return fail(file_error("flush transfer file", errno));
  return {};
}

Result<void> sync_folder(const std::filesystem::path& root, std::string_view folder) {
  auto fd = VARNEL_TRY(open_folder(root, folder));
  if (::fsync(fd.get()) != 0) return fail(file_error("flush transfer folder", errno));
  return {};
}

Result<void> create_folder(const std::filesystem::path& root, std::string_view folder) {
  std::error_code error;
  std::filesystem::create_directories(root / std::filesystem::path(folder), error);
  if (error) return fail(file_error("create transfer folder", error.value()));
  return {};
}

Result<bool> write_new_file(const std::filesystem::path& root, std::string_view relative,
                            std::string_view bytes) {
  auto parent = VARNEL_TRY(open_parent(root, relative));
  if (!parent) return fail(file_error("open transfer folder", ENOENT));
  UniqueFd fd(::openat(parent->first.get(), parent->second.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) {
    if (errno == EEXIST) return false;
    return fail(file_error("create transfer file", errno));
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(file_error("write transfer file", errno));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail(file_error("flush transfer file", errno));
  if (fd.close_checked() != 0) return fail(file_error("close transfer file", errno));
  if (::fsync(parent->first.get()) != 0) return fail(file_error("flush transfer folder", errno));
  return true;
}

Result<std::optional<std::string>> read_small_file(const std::filesystem::path& root,
                                                   std::string_view relative, std::size_t limit) {
  auto fd = VARNEL_TRY(open_regular(root, relative));
  if (!fd) return std::nullopt;
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  while (true) {
    const ssize_t n = ::read(fd->get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(file_error("read transfer file", errno));
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return std::make_optional(std::move(bytes));
}

}  // namespace varnel::transfers

#include <mutex>
#include <set>

namespace varnel::transfers {
namespace {

struct Claims {
  std::mutex mutex;
  std::set<std::string, std::less<>> ids;
};

Claims& claims() {
  static Claims instance;
  return instance;
}

}  // namespace

Result<platform::UniqueFd> open_for_update(const std::filesystem::path& root,
                                           std::string_view relative) {
  auto parent = VARNEL_TRY(open_parent(root, relative));
  if (!parent) return fail(file_error("open transfer folder", ENOENT));
  platform::UniqueFd fd(::openat(parent->first.get(), parent->second.c_str(),
                                 O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail(file_error("open transfer file", errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return fail(file_error("inspect transfer file", errno));
  if (!S_ISREG(status.st_mode)) return fail(file_error("open transfer file", EINVAL));
  return fd;
}

std::optional<OperationClaim> OperationClaim::try_claim(std::string_view operation_id) {
  std::lock_guard lock(claims().mutex);
  if (!claims().ids.emplace(operation_id).second) return std::nullopt;
  return OperationClaim(std::string(operation_id));
}

OperationClaim::OperationClaim(OperationClaim&& other) noexcept : id_(std::move(other.id_)) {
  other.id_.clear();
}

OperationClaim::~OperationClaim() {
  if (id_.empty()) return;
  std::lock_guard lock(claims().mutex);
  claims().ids.erase(id_);
}

Result<OperationClaim> claim_operation(std::string_view operation_id) {
  if (auto claim = OperationClaim::try_claim(operation_id)) return std::move(*claim);
  return fail("external_file_operation_conflict",
              "That external-file operation identifier is no longer reusable.");
}

}  // namespace varnel::transfers
