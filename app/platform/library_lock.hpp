#pragma once

// The library ownership lock: one process at a time may open a library. The process takes an
// exclusive, non-blocking advisory lock on "library-owner.lock" in the library root before it
// touches any learner data, and holds it until it exits (the operating system drops it then,
// also after a crash). Nothing is ever written into the lock file.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/foundation/expected.hpp"

namespace varnel::platform::library_lock {

inline constexpr std::string_view kLockFileName = "library-owner.lock";
inline constexpr std::string_view kInUseMarker = "VARNEL_LIBRARY_IN_USE";
inline constexpr std::string_view kInUseMessage =
    "VARNEL_LIBRARY_IN_USE: Another Varnel process is using this library. Close that instance "
    "before opening the same library. No restore was attempted.";
inline constexpr std::string_view kOtherRootMessage =
    "This process already owns a different Varnel library. Restart before changing the active "
    "library root.";
inline constexpr std::string_view kNotRegularMessage =
    "The library ownership lock is not a regular file. It was left unchanged.";

// Makes this process the owner of the library at `root`, creating the folder if needed. Calling
// it again with the same root (compared component by component) succeeds; another root fails.
// Failures are complete sentences for the learner.
Expected<void, std::string> acquire_for_process(const std::filesystem::path& root);

}  // namespace varnel::platform::library_lock
