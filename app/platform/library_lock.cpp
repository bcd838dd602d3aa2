#include "app/platform/library_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "app/platform/unique_fd.hpp"

namespace varnel::platform::library_lock {

namespace fs = std::filesystem;

namespace {

struct HeldLock {
  fs::path root;  // as the caller passed it
  UniqueFd file;
};

// The one lock of the process: set at most once, never cleared, its file open until exit.
std::mutex g_process_lock_mutex;
std::optional<HeldLock>& process_lock() {
  static auto* held = new std::optional<HeldLock>();
  return *held;
}

std::string os_text(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

std::string os_text(const std::error_code& code) { return code.message(); }

// Path components without empty and "." ones, so "a//b/" and "a/./b" name the same root as
// "a/b".
std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> out;
  bool first = true;
  for (const fs::path& part : path) {
    const std::string text = part.native();
    if (text.empty() || (text == "." && !first)) continue;
    out.push_back(text);
    first = false;
  }
  return out;
}

bool same_root(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

// Decides a call against an already-set lock.
Expected<void, std::string> against_held(const HeldLock& held, const fs::path& root) {
  if (same_root(held.root, root)) return {};
  return unexpected(std::string(kOtherRootMessage));
}

// A lock set meanwhile by another thread for the same root turns a failure into success.
Expected<void, std::string> unless_held_for(const fs::path& root, std::string failure) {
  std::lock_guard guard(g_process_lock_mutex);
  if (process_lock() && same_root(process_lock()->root, root)) return {};
  return unexpected(std::move(failure));
}

}  // namespace

Expected<void, std::string> acquire_for_process(const fs::path& root) {
  {
    std::lock_guard guard(g_process_lock_mutex);
    if (process_lock()) return against_held(*process_lock(), root);
  }

  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return unless_held_for(root, "Could not open library storage: " + os_text(ec));

  const fs::path lock_path = root / kLockFileName;
  struct stat status {};
  if (::lstat(lock_path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) return unless_held_for(root, std::string(kNotRegularMessage));
  } else if (errno != ENOENT) {
    return unless_held_for(root,
                           "Could not inspect the library ownership lock: " + os_text(errno));
  }

  // O_NOFOLLOW: a link swapped in after the check is refused rather than followed.
  UniqueFd file(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) {
    return unless_held_for(root, "Could not open the library ownership lock: " + os_text(errno));
  }

  // flock locks belong to the open file, so no other descriptor of this process can drop it.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error_number = errno;
    file.reset();
    if (error_number == EWOULDBLOCK) return unless_held_for(root, std::string(kInUseMessage));
    return unless_held_for(root, "Could not acquire the library ownership lock: " +
                                     os_text(error_number) +
                                     ". Startup was refused before opening or restoring learner "
                                     "data.");
  }

  std::lock_guard guard(g_process_lock_mutex);
  if (process_lock()) {
    // Another thread won the race; this file closes and its decision stands.
    return against_held(*process_lock(), root);
  }
  process_lock() = HeldLock{root, std::move(file)};
  return {};
}

}  // namespace varnel::platform::library_lock
