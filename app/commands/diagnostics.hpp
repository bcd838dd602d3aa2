#pragma once

// The operations behind the diagnostics commands: recording the web interface's own events
// (checked and normalised, then written through logging::emit like any native event), and
// replacing the diagnostic filter, optionally for one minute to one hour, after which a timer
// thread restores the previous filter.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "app/foundation/logging.hpp"

namespace varnel::app::diagnostics {

inline constexpr std::size_t kMaxBatchEvents = 32;
inline constexpr std::size_t kMaxBatchBytes = 65536;
inline constexpr std::uint64_t kMinFilterSeconds = 60;
inline constexpr std::uint64_t kMaxFilterSeconds = 3600;

struct WebviewDiagnosticInput {
  std::string event;
  std::string message;
  std::optional<std::string> stack;
};
constexpr auto json_record(json::Tag<WebviewDiagnosticInput>) {
  using R = WebviewDiagnosticInput;
  return json::record<R>("WebviewDiagnosticInput", json::required("event", &R::event),
                         json::required("message", &R::message), json::optional("stack", &R::stack));
}

struct WebviewDiagnosticEventInput {
  std::string level;
  std::string target;
  std::string event;
  std::string message;
  std::optional<std::string> stack;
  // Any JSON value, null when absent; whether it is an object is checked when the event is recorded.
  json::Value fields;
};
constexpr auto json_record(json::Tag<WebviewDiagnosticEventInput>) {
  using R = WebviewDiagnosticEventInput;
  return json::record<R>("WebviewDiagnosticEventInput", json::required("level", &R::level),
                         json::required("target", &R::target), json::required("event", &R::event),
                         json::required("message", &R::message), json::optional("stack", &R::stack),
                         json::defaulted("fields", &R::fields));
}

struct WebviewDiagnosticBatchInput {
  std::vector<WebviewDiagnosticEventInput> events;
};
constexpr auto json_record(json::Tag<WebviewDiagnosticBatchInput>) {
  using R = WebviewDiagnosticBatchInput;
  return json::record<R>("WebviewDiagnosticBatchInput", json::required("events", &R::events));
}

struct SetDiagnosticFilterInput {
  std::string filter;
  std::optional<std::uint64_t> expires_in_seconds;
};
constexpr auto json_record(json::Tag<SetDiagnosticFilterInput>) {
  using R = SetDiagnosticFilterInput;
  return json::record<R>("SetDiagnosticFilterInput", json::required("filter", &R::filter),
                         json::optional("expiresInSeconds", &R::expires_in_seconds));
}

// Checks and writes one interface event. A failure (fields that are not an object, then an
// unknown level) writes nothing.
Result<void> record_event(const WebviewDiagnosticEventInput& input);
// One web-view error: level error, target frontend.webview, no fields.
Result<void> record_webview_diagnostic(const WebviewDiagnosticInput& input);
// At most 32 events and 65536 encoded bytes, refused as a whole otherwise; the events are
// written in order and the first failing one ends the batch (those before it stay written).
Result<void> record_webview_diagnostic_batch(const WebviewDiagnosticBatchInput& input);

// Replaces the filter; with an expiry (60 to 3600 seconds) the previous filter comes back when
// it ends, unless a later change came first.
Result<logging::DiagnosticConfigSnapshot> set_diagnostic_filter(
    const SetDiagnosticFilterInput& input);

namespace testing {
// Makes the expiry timers count in this unit instead of seconds.
void set_expiry_unit(std::chrono::milliseconds unit);
}  // namespace testing

}  // namespace varnel::app::diagnostics
