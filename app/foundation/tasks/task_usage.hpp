#pragma once

// Accounting of AI requests on the current document task, without the task being passed down:
// every operation here acts on the task whose work runs on this thread and does nothing
// outside one (or when the task's progress lock is poisoned). Counters saturate at the
// largest unsigned 64-bit value.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"
#include "app/foundation/tasks/document_tasks.hpp"

namespace varnel::tasks {

inline constexpr std::size_t kMaxProviderKindChars = 40;
inline constexpr std::size_t kMaxModelIdChars = 160;
inline constexpr std::size_t kMaxRequestStageChars = 80;
inline constexpr std::size_t kMaxReasoningEffortChars = 16;

// Token counts of one provider response; absent when the provider did not report them.
struct ProviderUsage {
  std::optional<std::uint64_t> prompt_tokens{};
  std::optional<std::uint64_t> completion_tokens{};
  std::optional<std::uint64_t> reasoning_tokens{};
  std::optional<std::uint64_t> total_tokens{};
  std::optional<std::uint64_t> cached_prompt_tokens{};
  std::optional<std::uint64_t> cache_write_tokens{};
};

// The shape of one request as it is sent.
struct RequestDiagnostics {
  std::string stage;
  std::string provider_kind;
  std::string model_id;
  std::uint64_t request_bytes = 0;
  std::uint64_t text_bytes = 0;
  std::uint64_t image_count = 0;
  std::uint64_t evidence_bytes = 0;
  std::uint64_t max_output_tokens = 0;
};

struct UsageSummary {
  bool reported = false;         // at least one response reported usage
  std::int64_t total_tokens = 0;  // capped at the largest signed 64-bit value
  bool complete = false;          // reported, and no response without usage
  bool operator==(const UsageSummary&) const = default;
};

void set_current_reasoning_context(std::string_view provider_kind, std::string_view model_id,
                                   std::string_view requested_reasoning_effort,
                                   std::string_view resolved_reasoning_effort);
std::optional<std::string> current_reasoning_effort();

void record_current_request_diagnostics(const RequestDiagnostics& request);
void record_current_provider_request();
// Kinds with their own counter: "transient_transport", "provider_compatibility",
// "contract_repair", "output_compaction"; every retry counts in retryCount.
void record_current_provider_retry(std::string_view retry_kind);
// A response made progress; a streaming response keeps the activity at "streaming".
void record_current_provider_activity(bool streaming);
// Ends the current request: clears its fields and adds the reported tokens.
void record_current_usage(const ProviderUsage& usage);
std::optional<UsageSummary> current_usage_summary();

// The current task's generation operation, begun with begin (given the task's document id) on
// first use and kept in the task's slot; the AI runtime builds its generation context on it.
// Empty outside a task. A poisoned slot answers "document_task_registry_unavailable"; a
// failure of begin is passed through and leaves the slot empty, so the next call tries again.
using BeginGenerationOperation =
    std::function<Result<std::shared_ptr<TaskGenerationOperation>>(std::string_view document_id)>;
Result<std::optional<std::shared_ptr<TaskGenerationOperation>>> current_generation_operation(
    const BeginGenerationOperation& begin);

}  // namespace varnel::tasks
