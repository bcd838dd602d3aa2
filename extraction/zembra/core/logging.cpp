#include "zembra/core/logging.hpp"

#include <atomic>

namespace zembra::core::logging {
namespace {

std::atomic<Sink> current_sink{nullptr};

}  // namespace

Sink set_sink(Sink sink) { return current_sink.exchange(sink, std::memory_order_acq_rel); }

void log(Level level, std::string_view target, std::string_view message) {
  if (const Sink sink = current_sink.load(std::memory_order_acquire)) sink(level, target, message);
}

}  // namespace zembra::core::logging
