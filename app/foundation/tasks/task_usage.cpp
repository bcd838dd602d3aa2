#include "app/foundation/tasks/task_usage.hpp"

#include <limits>

#include "app/foundation/redaction.hpp"
#include "app/foundation/clock.hpp"

namespace varnel::tasks {
namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

void add(std::uint64_t& counter, std::uint64_t amount) {
  counter = counter > kMaxCount - amount ? kMaxCount : counter + amount;
}

std::uint64_t sum(std::uint64_t a, std::uint64_t b) { return a > kMaxCount - b ? kMaxCount : a + b; }

// Runs change on the current task's progress; nothing outside a task.
void update_current(const std::function<void(DocumentTaskProgress&)>& change) {
  if (auto task = current_document_task()) task->update_progress(change);
}

std::int64_t now_or_zero() {
  auto now = utc_now_millis();
  return now ? *now : 0;
}

}  // namespace

void set_current_reasoning_context(std::string_view provider_kind, std::string_view model_id,
                                   std::string_view requested_reasoning_effort,
                                   std::string_view resolved_reasoning_effort) {
  update_current([&](DocumentTaskProgress& progress) {
    progress.provider_kind = logging::first_characters(provider_kind, kMaxProviderKindChars);
    progress.model_id = logging::first_characters(model_id, kMaxModelIdChars);
    progress.requested_reasoning_effort =
        logging::first_characters(requested_reasoning_effort, kMaxReasoningEffortChars);
    progress.reasoning_effort = logging::first_characters(resolved_reasoning_effort, kMaxReasoningEffortChars);
  });
}

std::optional<std::string> current_reasoning_effort() {
  auto task = current_document_task();
  if (!task) return std::nullopt;
  auto progress = task->progress();
  if (!progress) return std::nullopt;
  return progress->reasoning_effort;
}

void record_current_request_diagnostics(const RequestDiagnostics& request) {
  if (!current_document_task()) return;
  const std::int64_t now = now_or_zero();
  update_current([&](DocumentTaskProgress& progress) {
    progress.current_request_started_at = now;
    progress.current_request_stage = logging::first_characters(request.stage, kMaxRequestStageChars);
    progress.provider_kind = logging::first_characters(request.provider_kind, kMaxProviderKindChars);
    progress.model_id = logging::first_characters(request.model_id, kMaxModelIdChars);
    progress.current_request_bytes = request.request_bytes;
    progress.current_request_text_bytes = request.text_bytes;
    progress.current_request_image_count = request.image_count;
    progress.current_request_evidence_bytes = request.evidence_bytes;
    progress.current_request_max_output_tokens = request.max_output_tokens;
  });
}

void record_current_provider_request() {
  update_current([](DocumentTaskProgress& progress) { add(progress.provider_request_count, 1); });
}

void record_current_provider_retry(std::string_view retry_kind) {
  update_current([&](DocumentTaskProgress& progress) {
    add(progress.retry_count, 1);
    if (retry_kind == "transient_transport") {
      add(progress.transient_retry_count, 1);
    } else if (retry_kind == "provider_compatibility") {
      add(progress.compatibility_retry_count, 1);
    } else if (retry_kind == "contract_repair") {
      add(progress.contract_repair_retry_count, 1);
    } else if (retry_kind == "output_compaction") {
      add(progress.output_compaction_retry_count, 1);
    }
  });
}

void record_current_provider_activity(bool streaming) {
  if (!current_document_task()) return;
  const std::int64_t now = now_or_zero();
  update_current([&](DocumentTaskProgress& progress) {
    progress.last_provider_activity_at = now;
    if (streaming) {
      progress.provider_activity = "streaming";
      progress.last_model_activity_at = now;
    } else if (progress.provider_activity != "streaming") {
      // Once a response streams, plain activity does not move it back.
      progress.provider_activity = "responsive";
    }
  });
}

void record_current_usage(const ProviderUsage& usage) {
  update_current([&](DocumentTaskProgress& progress) {
    progress.current_request_started_at.reset();
    progress.current_request_stage.reset();
    progress.current_request_bytes.reset();
    progress.current_request_text_bytes.reset();
    progress.current_request_image_count.reset();
    progress.current_request_evidence_bytes.reset();
    progress.current_request_max_output_tokens.reset();

    const bool any = usage.prompt_tokens || usage.completion_tokens || usage.reasoning_tokens ||
                     usage.total_tokens || usage.cached_prompt_tokens || usage.cache_write_tokens;
    if (!any) {
      add(progress.usage_unreported_requests, 1);
      return;
    }
    add(progress.usage_reported_requests, 1);
    add(progress.prompt_tokens, usage.prompt_tokens.value_or(0));
    add(progress.completion_tokens, usage.completion_tokens.value_or(0));
    add(progress.reasoning_tokens, usage.reasoning_tokens.value_or(0));
    add(progress.cached_prompt_tokens, usage.cached_prompt_tokens.value_or(0));
    add(progress.cache_write_tokens, usage.cache_write_tokens.value_or(0));
    add(progress.total_tokens, usage.total_tokens ? *usage.total_tokens
                                                  : sum(usage.prompt_tokens.value_or(0),
                                                        usage.completion_tokens.value_or(0)));
  });
}

std::optional<UsageSummary> current_usage_summary() {
  auto task = current_document_task();
  if (!task) return std::nullopt;
  auto progress = task->progress();
  if (!progress) return std::nullopt;
  UsageSummary summary;
  summary.reported = progress->usage_reported_requests > 0;
  constexpr auto kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  summary.total_tokens = static_cast<std::int64_t>(std::min(progress->total_tokens, kMaxSigned));
  summary.complete = summary.reported && progress->usage_unreported_requests == 0;
  return summary;
}

Result<std::optional<std::shared_ptr<TaskGenerationOperation>>> current_generation_operation(
    const BeginGenerationOperation& begin) {
  using Answer = std::optional<std::shared_ptr<TaskGenerationOperation>>;
  auto task = current_document_task();
  if (!task) return Answer();
  auto slot = task->generation_slot();
  if (!slot) {
    return fail("document_task_registry_unavailable",
                "The document task registry is unavailable. Restart varnel and try again.");
  }
  // The slot stays locked while the operation begins, so concurrent first calls begin one.
  if (!slot->operation) {
    auto begun = begin(task->document_id());
    if (!begun) return fail(std::move(begun).error());
    slot->operation = std::move(*begun);
  }
  return Answer(slot->operation);
}

}  // namespace varnel::tasks
