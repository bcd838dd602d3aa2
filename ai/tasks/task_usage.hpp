#pragma once

// Accounting of AI requests on the current document task, without the task being passed down:
// every operation here acts on the task whose work runs on this thread and does nothing
// outside one, when the task's progress lock is poisoned, or when its registry was built
// without the accounting (make_task_accounting). Counters saturate at the largest unsigned
// 64-bit value.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "app/foundation/tasks/document_tasks.hpp"

namespace varnel::ai {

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

// What one task's requests did: its provider, the request in flight, retries, tokens and the
// provider's activity. Its keys extend the task's progress record, in this order.
struct RequestAccounting {
  std::optional<std::string> provider_kind;
  std::optional<std::string> model_id;
  std::optional<std::string> requested_reasoning_effort;
  std::string reasoning_effort = "none";
  std::optional<std::int64_t> current_request_started_at;
  std::optional<std::string> current_request_stage;
  std::optional<std::uint64_t> current_request_bytes;
  std::optional<std::uint64_t> current_request_text_bytes;
  std::optional<std::uint64_t> current_request_image_count;
  std::optional<std::uint64_t> current_request_evidence_bytes;
  std::optional<std::uint64_t> current_request_max_output_tokens;
  std::uint64_t provider_request_count = 0;
  std::uint64_t retry_count = 0;
  std::uint64_t transient_retry_count = 0;
  std::uint64_t compatibility_retry_count = 0;
  std::uint64_t contract_repair_retry_count = 0;
  std::uint64_t output_compaction_retry_count = 0;
  std::uint64_t prompt_tokens = 0;
  std::uint64_t completion_tokens = 0;
  std::uint64_t reasoning_tokens = 0;
  std::uint64_t total_tokens = 0;
  std::uint64_t cached_prompt_tokens = 0;
  std::uint64_t cache_write_tokens = 0;
  std::uint64_t usage_reported_requests = 0;
  std::uint64_t usage_unreported_requests = 0;
  std::string provider_activity = "preparing";
  std::optional<std::int64_t> last_provider_activity_at;
  std::optional<std::int64_t> last_model_activity_at;
};
constexpr auto json_record(json::Tag<RequestAccounting>) {
  using R = RequestAccounting;
  return json::record<R>(
      "RequestAccounting", json::optional("providerKind", &R::provider_kind),
      json::optional("modelId", &R::model_id),
      json::optional("requestedReasoningEffort", &R::requested_reasoning_effort),
      json::required("reasoningEffort", &R::reasoning_effort),
      json::optional("currentRequestStartedAt", &R::current_request_started_at),
      json::optional("currentRequestStage", &R::current_request_stage),
      json::optional("currentRequestBytes", &R::current_request_bytes),
      json::optional("currentRequestTextBytes", &R::current_request_text_bytes),
      json::optional("currentRequestImageCount", &R::current_request_image_count),
      json::optional("currentRequestEvidenceBytes", &R::current_request_evidence_bytes),
      json::optional("currentRequestMaxOutputTokens", &R::current_request_max_output_tokens),
      json::required("providerRequestCount", &R::provider_request_count),
      json::required("retryCount", &R::retry_count),
      json::required("transientRetryCount", &R::transient_retry_count),
      json::required("compatibilityRetryCount", &R::compatibility_retry_count),
      json::required("contractRepairRetryCount", &R::contract_repair_retry_count),
      json::required("outputCompactionRetryCount", &R::output_compaction_retry_count),
      json::required("promptTokens", &R::prompt_tokens),
      json::required("completionTokens", &R::completion_tokens),
      json::required("reasoningTokens", &R::reasoning_tokens),
      json::required("totalTokens", &R::total_tokens),
      json::required("cachedPromptTokens", &R::cached_prompt_tokens),
      json::required("cacheWriteTokens", &R::cache_write_tokens),
      json::required("usageReportedRequests", &R::usage_reported_requests),
      json::required("usageUnreportedRequests", &R::usage_unreported_requests),
      json::required("providerActivity", &R::provider_activity),
      json::optional("lastProviderActivityAt", &R::last_provider_activity_at),
      json::optional("lastModelActivityAt", &R::last_model_activity_at));
}

// The accounting as the extension of a task's progress.
struct TaskAccounting final : tasks::TaskProgressExtension, RequestAccounting {
  std::unique_ptr<tasks::TaskProgressExtension> clone() const override;
  // The phases "outline", "curating" and "generating" start a new provider conversation: the
  // activity goes back to "connecting" and its times are cleared.
  void phase_reported(std::string_view phase) override;
  void write_json(json::Value& record) const override;
};

// A task's progress as the interface reads it: the task's own part, then the accounting.
struct TaskProgressRecord : tasks::DocumentTaskPhase, RequestAccounting {};
constexpr auto json_record(json::Tag<TaskProgressRecord>) {
  // Both parts' fields, in their order, as one record under the name the interface knows.
  return std::apply(
      [](auto... fields) { return json::record<TaskProgressRecord>("DocumentTaskProgress", fields...); },
      std::tuple_cat(json_record(json::Tag<tasks::DocumentTaskPhase>{}).fields,
                     json_record(json::Tag<RequestAccounting>{}).fields));
}

// The record of a task's progress; without the accounting (a registry built without it) its
// part keeps its starting values.
TaskProgressRecord progress_record(const tasks::DocumentTaskProgress& progress);

// The extension factory of the application's document task registry.
std::unique_ptr<tasks::TaskProgressExtension> make_task_accounting();

// The accounting in a progress record, or null when the record has none.
const TaskAccounting* accounting_of(const tasks::DocumentTaskProgress& progress);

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
using BeginGenerationOperation = std::function<Result<std::shared_ptr<tasks::TaskGenerationOperation>>(
    std::string_view document_id)>;
Result<std::optional<std::shared_ptr<tasks::TaskGenerationOperation>>> current_generation_operation(
    const BeginGenerationOperation& begin);

}  // namespace varnel::ai
