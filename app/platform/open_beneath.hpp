#pragma once

// Opening a file that a stored row names by a path relative to the library folder. The row may
// come from a crafted library, and the folder may hold links someone placed there, so no
// component of the path is followed if it is a symbolic link and none may leave the folder:
// "assets/images/linked/secret.txt", where "linked" points elsewhere, is refused like a link in
// the last place. Every file open built from a stored row goes through open_beneath.

#include <filesystem>
#include <string_view>

#include "app/foundation/expected.hpp"
#include "app/platform/unique_fd.hpp"

namespace varnel::platform {

// Opens root/relative with `flags` (O_CLOEXEC and O_NOFOLLOW are added). The root itself is the
// program's own folder and may be reached through links. The relative path must consist of
// plain components separated by "/": an empty, absolute, "." or ".." component is EINVAL. A link
// anywhere below the root is ELOOP; other failures carry the system's error number. Uses openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, or where the kernel
// lacks it, a walk that opens each folder with O_NOFOLLOW | O_DIRECTORY.
Expected<UniqueFd, int> open_beneath(const std::filesystem::path& root, std::string_view relative,
                                     int flags);

namespace detail {
// The walk alone, without trying openat2 first.
Expected<UniqueFd, int> open_beneath_by_walk(const std::filesystem::path& root,
                                             std::string_view relative, int flags);
}  // namespace detail

}  // namespace varnel::platform
