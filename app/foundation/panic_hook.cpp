#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

#include "app/foundation/logging.hpp"

#if VARNEL_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif

namespace varnel::logging {
namespace {

constexpr std::string_view kPanicMessage = "A panic reached the application panic hook.";

std::terminate_handler g_previous_handler = nullptr;
thread_local bool t_in_panic_hook = false;

#if VARNEL_HAVE_LIBBACKTRACE
backtrace_state* g_backtrace = nullptr;

struct FrameSearch {
  std::string location;
};

// Frames of this file, of the runtime (no source line) and of inlined standard-library code are
// passed over: the first remaining frame is where the exception was thrown, or where
// std::terminate was called.
int inspect_frame(void* data, std::uintptr_t, const char* file, int line, const char*) {
  auto* search = static_cast<FrameSearch*>(data);
  if (file == nullptr || line <= 0) return 0;
  const std::string_view path(file);
  if (path == __FILE__ || path.starts_with("/usr/include/")) return 0;
  search->location = std::string(path) + ":" + std::to_string(line);
  return 1;
}

void ignore_error(void*, const char*, int) {}
#endif

std::string fatal_location() {
#if VARNEL_HAVE_LIBBACKTRACE
  if (g_backtrace != nullptr) {
    FrameSearch search;
    backtrace_full(g_backtrace, 0, inspect_frame, ignore_error, &search);
    if (!search.location.empty()) return search.location;
  }
#endif
  return "unknown";
}

[[noreturn]] void panic_terminate() {
  // A failure inside the hook itself goes straight to the previous handler.
  if (!t_in_panic_hook) {
    t_in_panic_hook = true;
    report_panic(fatal_location());
  }
  if (g_previous_handler != nullptr) g_previous_handler();
  std::abort();
}

}  // namespace

void install_panic_hook() {
  static std::once_flag once;
  std::call_once(once, [] {
#if VARNEL_HAVE_LIBBACKTRACE
    // Reads this program's own debug information; created once, never freed.
    g_backtrace = backtrace_create_state(nullptr, 1, ignore_error, nullptr);
#endif
    g_previous_handler = std::set_terminate(panic_terminate);
  });
}

void report_panic(std::string_view location) {
  emit(LogLevel::Error, "app.panic", "panic_captured", kPanicMessage,
       json::Value::object({{"location", std::string(location)}}));
  (void)flush(std::chrono::milliseconds(250));
}

void report_panic(std::source_location where) {
  report_panic(std::string(where.file_name()) + ":" + std::to_string(where.line()));
}

}  // namespace varnel::logging
