#pragma once

// The diagnostic log. logging::emit is the one way to write a diagnostic event: it never
// blocks and never fails. Events are filtered (VARNEL_LOG and temporary filters), redacted and
// written as JSON lines by one writer thread into <data>/diagnostics/varnel.jsonl.

#include <cstdint>
#include <string_view>

#include "app/foundation/json.hpp"

namespace varnel::logging {

enum class LogLevel : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// Whether an event at this level and target would pass the filter; lets callers skip building
// fields. target is written without the "varnel." prefix.
bool enabled(LogLevel level, std::string_view target);

// Queues one event. fields must be a JSON object (anything else is written as {}).
void emit(LogLevel level, std::string_view target, std::string_view event, std::string_view message,
          json::Value fields = json::Value::object());

}  // namespace varnel::logging
