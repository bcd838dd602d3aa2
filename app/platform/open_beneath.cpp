#include "app/platform/open_beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::platform {

namespace {

// The components of a relative path, or nothing when one is empty, "." or "..", or the path is
// absolute or holds a NUL.
std::optional<std::vector<std::string>> plain_components(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return std::nullopt;
  if (relative.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> components;
  std::size_t begin = 0;
  while (begin <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', begin), relative.size());
    const std::string_view component = relative.substr(begin, end - begin);
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    components.emplace_back(component);
    begin = end + 1;
  }
  return components;
}

Expected<UniqueFd, int> open_root(const std::filesystem::path& root) {
  UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return unexpected(errno);
  return folder;
}

int retrying_openat(int folder, const char* name, int flags) {
  int fd = -1;
  do {
    fd = ::openat(folder, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Expected<UniqueFd, int> walk(int root, const std::vector<std::string>& components, int flags) {
  UniqueFd held;  // the current folder below the root
  int folder = root;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    UniqueFd next(retrying_openat(folder, components[i].c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      const int error = errno;
      // O_DIRECTORY reports a link as "not a directory"; say what openat2 says.
      struct stat status {};
      if (error == ENOTDIR && ::fstatat(folder, components[i].c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(status.st_mode)) {
        return unexpected(ELOOP);
      }
      return unexpected(error);
    }
    held = std::move(next);
    folder = held.get();
  }
  UniqueFd file(retrying_openat(folder, components.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return unexpected(errno);
  return file;
}

}  // namespace

Expected<UniqueFd, int> open_beneath(const std::filesystem::path& root, std::string_view relative,
                                     int flags) {
  const auto components = plain_components(relative);
  if (!components) return unexpected(EINVAL);
  auto folder = VARNEL_TRY(open_root(root));

  const std::string path(relative);
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = -1;
  do {
    fd = ::syscall(SYS_openat2, folder.get(), path.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return UniqueFd(static_cast<int>(fd));
  // ENOSYS: a kernel before 5.6; EPERM: a sandbox that filters the call. EAGAIN (a rename raced
  // the lookup) is answered by the walk too.
  if (errno != ENOSYS && errno != EPERM && errno != EAGAIN) return unexpected(errno);
  return walk(folder.get(), *components, flags);
}

namespace detail {

Expected<UniqueFd, int> open_beneath_by_walk(const std::filesystem::path& root,
                                             std::string_view relative, int flags) {
  const auto components = plain_components(relative);
  if (!components) return unexpected(EINVAL);
  auto folder = VARNEL_TRY(open_root(root));
  return walk(folder.get(), *components, flags);
}

}  // namespace detail

}  // namespace varnel::platform
