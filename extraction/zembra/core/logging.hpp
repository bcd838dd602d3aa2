#pragma once

// The library's diagnostic output. The library writes events through one process-wide sink that
// the embedding program installs; without one, events go nowhere. Events never carry document
// content or secrets.

#include <cstdint>
#include <string_view>

namespace zembra::core::logging {

enum class Level : std::uint8_t { Trace, Debug, Info, Warn, Error };

// Receives every event: its level, the module path it comes from ("zembra::core::config::
// concurrency") and the message. Called on the thread that logs; must be thread-safe.
using Sink = void (*)(Level level, std::string_view target, std::string_view message);

// Installs `sink` (nullptr: discard events) and returns the previous one.
Sink set_sink(Sink sink);

void log(Level level, std::string_view target, std::string_view message);

}  // namespace zembra::core::logging
