// Cost of a diagnostic event: one the filter drops (the common case for debug and trace
// events), and one that is built, redacted, serialised and written to the log file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/foundation/diagnostic_filter.hpp"
#include "app/foundation/logging.hpp"
#include "app/foundation/logging_testing.hpp"
#include "app/foundation/redaction.hpp"

namespace {

using varnel::json::Value;
using varnel::logging::LogLevel;

std::filesystem::path make_log_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// A debug event under the default filter "info": normalising the target and one read lock.
void BM_EmitFilteredOut(benchmark::State& state) {
  varnel::logging::testing::reset();
  (void)varnel::logging::set_filter("info");
  for (auto _ : state) {
    varnel::logging::emit(LogLevel::Debug, "documents.pdf.layout", "page_lines_rebuilt", "Rebuilt the page lines.",
                          nullptr);
  }
  varnel::logging::testing::reset();
}
BENCHMARK(BM_EmitFilteredOut);

void BM_EnabledCheck(benchmark::State& state) {
  varnel::logging::testing::reset();
  (void)varnel::logging::set_filter("warn,ai.gateway=debug,documents.pdf=trace");
  for (auto _ : state) {
    benchmark::DoNotOptimize(varnel::logging::enabled(LogLevel::Debug, "varnel.library.database"));
  }
  varnel::logging::testing::reset();
}
BENCHMARK(BM_EnabledCheck);

// An info event with a few fields, written through the writer thread to a real file. The
// log is flushed every 1024 events so that the figure includes the disk writes rather than
// the queue filling up and dropping.
void BM_EmitWritten(benchmark::State& state) {
  varnel::logging::testing::reset();
  const std::filesystem::path root = make_log_folder();
  varnel::logging::initialize(root);
  std::int64_t count = 0;
  for (auto _ : state) {
    varnel::logging::emit(LogLevel::Info, "ai.gateway", "provider_request_finished",
                          "The provider answered the request.",
                          Value::object({{"profileId", "0f3c9a7e5d2b4c18a6e4f1d2c3b4a596"},
                                         {"status", 200},
                                         {"elapsedMs", 1834},
                                         {"promptTokens", 1200},
                                         {"apiKey", "sk-not-a-real-key"}}));
    if (++count % 1024 == 0) varnel::logging::flush(std::chrono::seconds(10));
  }
  varnel::logging::flush(std::chrono::seconds(10));
  state.counters["dropped"] = static_cast<double>(varnel::logging::snapshot().dropped_events);
  state.SetItemsProcessed(count);
  varnel::logging::testing::reset();
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_EmitWritten);

// Redaction of a message at its 4000-character limit.
void BM_RedactLongMessage(benchmark::State& state) {
  std::string message;
  while (message.size() < 4000) message += "request to https://example.invalid failed with Bearer abc ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        varnel::logging::redact_text(varnel::logging::bounded_text(message, varnel::logging::kMaxMessageChars)));
  }
}
BENCHMARK(BM_RedactLongMessage);

}  // namespace

BENCHMARK_MAIN();
