#pragma once

// The diagnostic log. logging::emit is the one way to write a diagnostic event: it never
// blocks and never fails. Events are filtered (VARNEL_LOG and temporary filters), redacted and
// written as JSON lines by one writer thread into <data>/diagnostics/varnel.jsonl.
//
// Until initialize() opens the log, events are filtered (error, warn and info pass) and error
// and warning events still reach standard error; nothing reaches a file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"

namespace varnel::logging {

enum class LogLevel : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

inline constexpr std::string_view kApplicationName = "varnel";
inline constexpr std::string_view kApplicationVersion = "0.1.1";
inline constexpr std::string_view kPlatformName = "linux";
inline constexpr std::string_view kLogFileName = "varnel.jsonl";
inline constexpr std::string_view kPreviousLogFileName = "varnel.previous.jsonl";
inline constexpr std::string_view kDiagnosticsFolderName = "diagnostics";
inline constexpr std::uint64_t kQueueCapacity = 2048;
inline constexpr std::uint64_t kMaximumFileBytes = 2097152;
inline constexpr std::size_t kMaximumEventBytes = 65536;

// Whether an event at this level and target would pass the filter; lets callers skip building
// fields. The target may be given with or without the "varnel." prefix.
bool enabled(LogLevel level, std::string_view target);

// Queues one event. fields should be a JSON object; null (the default) is written as null.
// The target is a dotted name such as "app.startup" (written "varnel.app.startup"), the event a
// snake_case code. Safe on any thread, before initialize() and after shutdown().
void emit(LogLevel level, std::string_view target, std::string_view event, std::string_view message,
          json::Value fields = nullptr);

// Shorthands: target "app" and no fields, or the given target and fields.
void info(std::string_view event, std::string message);
void error(std::string_view event, std::string message);
void info_target(std::string_view target, std::string_view event, std::string message, json::Value fields);
void error_target(std::string_view target, std::string_view event, std::string message, json::Value fields);
void trace_target(std::string_view target, std::string_view event, std::string message, json::Value fields);

// Opens the diagnostics under the application data folder: the filter from VARNEL_LOG, the
// session identifier, the folder "diagnostics" and its "varnel.jsonl", and the writer thread
// "varnel-diagnostics". Never fails towards the caller: problems go to standard error and leave
// the process without a log file. A second call keeps everything the first one set.
void initialize(const std::filesystem::path& data_root);

// Waits until every event queued before the call has been handed to the file. True at once
// when there is no writer; false when the writer does not confirm within the timeout.
bool flush(std::chrono::nanoseconds timeout);

// Asks the writer to write what it holds and stop. Does not wait for it to end; events
// emitted afterwards reach standard error only (errors and warnings).
void shutdown();

// What the settings screen shows about the diagnostics.
struct DiagnosticConfigSnapshot {
  std::string filter;
  std::optional<std::string> log_path;  // absent until initialize() chose the file
  std::uint64_t dropped_events = 0;
  std::uint64_t queue_capacity = kQueueCapacity;
  std::uint64_t maximum_file_bytes = kMaximumFileBytes;
};
constexpr auto json_record(json::Tag<DiagnosticConfigSnapshot>) {
  using R = DiagnosticConfigSnapshot;
  return json::record<R>("DiagnosticConfigSnapshot",
                         json::required("filter", &R::filter),
                         json::optional("logPath", &R::log_path),
                         json::required("droppedEvents", &R::dropped_events),
                         json::required("queueCapacity", &R::queue_capacity),
                         json::required("maximumFileBytes", &R::maximum_file_bytes));
}
DiagnosticConfigSnapshot snapshot();

// The identifier of this process run in every event: start time in Unix milliseconds and the
// process identifier, both in lowercase hexadecimal joined by "-"; "uninitialized" before
// initialize().
std::string session_id();

// Installs the process hook (std::set_terminate) that records an exception or other fatal
// error that ends the process as a "panic_captured" event, flushes the log (250 ms) and then
// lets the previous handler print its report and end the process. Call once at entry.
void install_panic_hook();

// Records a bug that was caught at a boundary (an exception that escaped a command or a
// thread's work) as the same "panic_captured" event, then flushes the log (250 ms). The
// exception's own text is never recorded; location says where it was caught or raised.
void report_panic(std::string_view location);
void report_panic(std::source_location where = std::source_location::current());

}  // namespace varnel::logging
