#include "app/commands/diagnostics.hpp"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "app/foundation/diagnostic_filter.hpp"
#include "app/foundation/redaction.hpp"
#include "app/foundation/thread_name.hpp"
#include "app/foundation/utf8.hpp"

namespace varnel::app::diagnostics {
namespace {

constexpr std::size_t kMaxEventCodeBytes = 96;
constexpr std::size_t kMaxTargetBytes = 128;
constexpr std::size_t kMaxMessageChars = 4000;
constexpr std::size_t kMaxStackChars = 12000;
constexpr const char* kConfigTarget = "diagnostics.config";

// Advanced by every filter change made here and by every roll-back of one; an expiry timer acts
// only while it still holds the value of the change that started it.
std::atomic<std::uint64_t> filter_generation{0};
std::atomic<std::int64_t> expiry_unit_ms{1000};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool only(std::string_view text, std::string_view extra) {
  for (char c : text) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         extra.find(c) != std::string_view::npos;
    if (!allowed) return false;
  }
  return true;
}

std::string event_code(std::string_view raw) {
  std::string code = replace_all(lower_ascii(trim_unicode_white_space(raw)), "-", "_");
  if (code.empty() || code.size() > kMaxEventCodeBytes || !only(code, "_")) return "webview_error";
  return code;
}

std::string event_target(std::string_view raw) {
  std::string target = replace_all(lower_ascii(trim_unicode_white_space(raw)), "::", ".");
  if (target.empty() || target.size() > kMaxTargetBytes || !only(target, "-._")) {
    return "frontend.webview";
  }
  return target;
}

std::optional<logging::LogLevel> event_level(std::string_view raw) {
  const std::string word = lower_ascii(trim_unicode_white_space(raw));
  if (word == "error") return logging::LogLevel::Error;
  if (word == "warn" || word == "warning") return logging::LogLevel::Warn;
  if (word == "info") return logging::LogLevel::Info;
  if (word == "debug") return logging::LogLevel::Debug;
  if (word == "trace") return logging::LogLevel::Trace;
  return std::nullopt;
}

void restore_filter(const std::string& previous) {
  (void)logging::set_filter(previous);
  filter_generation.fetch_add(1);
}

void run_expiry_timer(std::string previous, std::uint64_t seconds, std::uint64_t generation) {
  set_current_thread_name("varnel-diagnostic-filter-expiry");
  std::this_thread::sleep_for(std::chrono::milliseconds(expiry_unit_ms.load()) *
                              static_cast<std::int64_t>(seconds));
  if (filter_generation.load() != generation) return;
  if (!logging::set_filter(previous)) return;
  logging::emit(logging::LogLevel::Info, kConfigTarget, "diagnostic_filter_expired",
                "The temporary diagnostic filter expired and the previous filter was restored.",
                json::Value{{"durationSeconds", seconds}});
}

}  // namespace

Result<void> record_event(const WebviewDiagnosticEventInput& input) {
  const std::string code = event_code(input.event);
  const std::string target = event_target(input.target);
  const std::string message = logging::bounded_text(input.message, kMaxMessageChars);
  json::Value fields = json::Value::object();
  if (input.fields.is_object()) {
    fields = input.fields;
  } else if (!input.fields.is_null()) {
    return fail("invalid_diagnostic_fields", "Diagnostic event fields must be a JSON object.");
  }
  if (input.stack) {
    // Replaces an existing "stack" member in place, or comes last.
    fields["stack"] = logging::bounded_text(*input.stack, kMaxStackChars);
  }
  const auto level = event_level(input.level);
  if (!level) {
    return fail("invalid_diagnostic_level",
                "Diagnostic events must use error, warn, info, debug, or trace.");
  }
  logging::emit(*level, target, code, message, std::move(fields));
  return {};
}

Result<void> record_webview_diagnostic(const WebviewDiagnosticInput& input) {
  WebviewDiagnosticEventInput event;
  event.level = "error";
  event.target = "frontend.webview";
  event.event = input.event;
  event.message = input.message;
  event.stack = input.stack;
  return record_event(event);
}

Result<void> record_webview_diagnostic_batch(const WebviewDiagnosticBatchInput& input) {
  if (input.events.empty()) return {};
  if (input.events.size() > kMaxBatchEvents) {
    return fail("diagnostic_batch_too_large", "A diagnostic batch can contain at most " +
                                                  std::to_string(kMaxBatchEvents) + " events.");
  }
  json::CountingSink sink(kMaxBatchBytes);
  if (auto written = json::write(input.events, sink); !written) {
    if (written.error() == json::WriteError::kInvalidUtf8) {
      return fail(CommandError::serialization("diagnostic report", "a diagnostic batch holds text that is not UTF-8"));
    }
    return fail("diagnostic_batch_too_large", "A diagnostic batch can contain at most " +
                                                  std::to_string(kMaxBatchBytes) +
                                                  " encoded bytes.");
  }
  for (const auto& event : input.events) {
    if (auto recorded = record_event(event); !recorded) return recorded;
  }
  return {};
}

Result<logging::DiagnosticConfigSnapshot> set_diagnostic_filter(
    const SetDiagnosticFilterInput& input) {
  const std::string previous = logging::current_filter();
  auto snapshot = logging::set_filter(input.filter);
  if (!snapshot) {
    return fail("invalid_diagnostic_filter", "The diagnostic filter is invalid: " + snapshot.error());
  }
  const std::uint64_t generation = filter_generation.fetch_add(1) + 1;
  if (input.expires_in_seconds) {
    const std::uint64_t seconds = *input.expires_in_seconds;
    if (seconds < kMinFilterSeconds || seconds > kMaxFilterSeconds) {
      restore_filter(previous);
      return fail("invalid_diagnostic_filter_expiry",
                  "Temporary diagnostic filters must last between one minute and one hour.");
    }
    try {
      std::thread(run_expiry_timer, previous, seconds, generation).detach();
    } catch (const std::system_error&) {
      restore_filter(previous);
      return fail("diagnostic_filter_timer_failed",
                  "The temporary diagnostic filter could not be scheduled.");
    }
  }
  json::Value fields = json::Value::object();
  fields["filter"] = snapshot->filter;
  fields["temporary"] = input.expires_in_seconds.has_value();
  fields["expiresInSeconds"] = input.expires_in_seconds ? json::Value(*input.expires_in_seconds)
                                                        : json::Value(nullptr);
  logging::emit(logging::LogLevel::Info, kConfigTarget, "diagnostic_filter_changed",
                "The diagnostic filter was changed for this application process.",
                std::move(fields));
  return std::move(*snapshot);
}

namespace testing {
void set_expiry_unit(std::chrono::milliseconds unit) { expiry_unit_ms.store(unit.count()); }
}  // namespace testing

}  // namespace varnel::app::diagnostics
