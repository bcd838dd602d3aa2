#pragma once

// Names of the application's own threads, as diagnostics report them. The operating system
// keeps at most 15 bytes of a thread's name, so the full name is also kept here.

#include <string>
#include <string_view>

namespace varnel {

// Names the calling thread (for diagnostics and for the operating system's tools).
void set_current_thread_name(std::string_view name);

// The calling thread's name: the one given to set_current_thread_name, "main" on the process's
// first thread, "unnamed" otherwise.
std::string current_thread_name();

}  // namespace varnel
