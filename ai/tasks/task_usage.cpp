#include "ai/tasks/task_usage.hpp"

#include <limits>

#include "app/foundation/clock.hpp"
#include "app/foundation/redaction.hpp"

namespace varnel::ai {
namespace {

using tasks::DocumentTaskProgress;

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

void add(std::uint64_t& counter, std::uint64_t amount) {
  counter = counter > kMaxCount - amount ? kMaxCount : counter + amount;
}

std::uint64_t sum(std::uint64_t a, std::uint64_t b) { return a > kMaxCount - b ? kMaxCount : a + b; }

bool starts_provider_conversation(std::string_view phase) {
  return phase == "outline" || phase == "curating" || phase == "generating";
}

// Runs change on the current task's accounting; nothing outside a task or without one.
void update_current(const std::function<void(TaskAccounting&)>& change) {
  auto task = tasks::current_document_task();
  if (!task) return;
  task->update_progress([&](DocumentTaskProgress& progress) {
    if (auto* accounting = dynamic_cast<TaskAccounting*>(progress.extension.get())) change(*accounting);
  });
}

// A copy of the current task's accounting; empty outside a task or without one.
std::optional<TaskAccounting> current_accounting() {
  auto task = tasks::current_document_task();
  if (!task) return std::nullopt;
  auto progress = task->progress();
  if (!progress) return std::nullopt;
  const TaskAccounting* accounting = accounting_of(*progress);
  if (accounting == nullptr) return std::nullopt;
  return *accounting;
}

std::int64_t now_or_zero() {
  auto now = utc_now_millis();
  return now ? *now : 0;
}

}  // namespace

std::unique_ptr<tasks::TaskProgressExtension> TaskAccounting::clone() const {
  return std::make_unique<TaskAccounting>(*this);
}

void TaskAccounting::phase_reported(std::string_view phase) {
  if (!starts_provider_conversation(phase)) return;
  provider_activity = "connecting";
  last_provider_activity_at.reset();
  last_model_activity_at.reset();
}

void TaskAccounting::write_json(json::Value& record) const {
  const json::Value own = json::encode(static_cast<const RequestAccounting&>(*this));
  for (auto it = own.begin(); it != own.end(); ++it) record[it.key()] = *it;
}

std::unique_ptr<tasks::TaskProgressExtension> make_task_accounting() {
  return std::make_unique<TaskAccounting>();
}

TaskProgressRecord progress_record(const tasks::DocumentTaskProgress& progress) {
  TaskProgressRecord record;
  static_cast<tasks::DocumentTaskPhase&>(record) = progress;
  if (const TaskAccounting* accounting = accounting_of(progress)) {
    static_cast<RequestAccounting&>(record) = *accounting;
  }
  return record;
}

const TaskAccounting* accounting_of(const tasks::DocumentTaskProgress& progress) {
  return dynamic_cast<const TaskAccounting*>(progress.extension.get());
}

void set_current_reasoning_context(std::string_view provider_kind, std::string_view model_id,
                                   std::string_view requested_reasoning_effort,
                                   std::string_view resolved_reasoning_effort) {
  update_current([&](TaskAccounting& accounting) {
    accounting.provider_kind = logging::first_characters(provider_kind, kMaxProviderKindChars);
    accounting.model_id = logging::first_characters(model_id, kMaxModelIdChars);
    accounting.requested_reasoning_effort =
        logging::first_characters(requested_reasoning_effort, kMaxReasoningEffortChars);
    accounting.reasoning_effort =
        logging::first_characters(resolved_reasoning_effort, kMaxReasoningEffortChars);
  });
}

std::optional<std::string> current_reasoning_effort() {
  auto accounting = current_accounting();
  if (!accounting) return std::nullopt;
  return accounting->reasoning_effort;
}

void record_current_request_diagnostics(const RequestDiagnostics& request) {
  if (!tasks::current_document_task()) return;
  const std::int64_t now = now_or_zero();
  update_current([&](TaskAccounting& accounting) {
    accounting.current_request_started_at = now;
    accounting.current_request_stage = logging::first_characters(request.stage, kMaxRequestStageChars);
    accounting.provider_kind = logging::first_characters(request.provider_kind, kMaxProviderKindChars);
    accounting.model_id = logging::first_characters(request.model_id, kMaxModelIdChars);
    accounting.current_request_bytes = request.request_bytes;
    accounting.current_request_text_bytes = request.text_bytes;
    accounting.current_request_image_count = request.image_count;
    accounting.current_request_evidence_bytes = request.evidence_bytes;
    accounting.current_request_max_output_tokens = request.max_output_tokens;
  });
}

void record_current_provider_request() {
  update_current([](TaskAccounting& accounting) { add(accounting.provider_request_count, 1); });
}

void record_current_provider_retry(std::string_view retry_kind) {
  update_current([&](TaskAccounting& accounting) {
    add(accounting.retry_count, 1);
    if (retry_kind == "transient_transport") {
      add(accounting.transient_retry_count, 1);
    } else if (retry_kind == "provider_compatibility") {
      add(accounting.compatibility_retry_count, 1);
    } else if (retry_kind == "contract_repair") {
      add(accounting.contract_repair_retry_count, 1);
    } else if (retry_kind == "output_compaction") {
      add(accounting.output_compaction_retry_count, 1);
    }
  });
}

void record_current_provider_activity(bool streaming) {
  if (!tasks::current_document_task()) return;
  const std::int64_t now = now_or_zero();
  update_current([&](TaskAccounting& accounting) {
    accounting.last_provider_activity_at = now;
    if (streaming) {
      accounting.provider_activity = "streaming";
      accounting.last_model_activity_at = now;
    } else if (accounting.provider_activity != "streaming") {
      // Once a response streams, plain activity does not move it back.
      accounting.provider_activity = "responsive";
    }
  });
}

void record_current_usage(const ProviderUsage& usage) {
  update_current([&](TaskAccounting& accounting) {
    accounting.current_request_started_at.reset();
    accounting.current_request_stage.reset();
    accounting.current_request_bytes.reset();
    accounting.current_request_text_bytes.reset();
    accounting.current_request_image_count.reset();
    accounting.current_request_evidence_bytes.reset();
    accounting.current_request_max_output_tokens.reset();

    const bool any = usage.prompt_tokens || usage.completion_tokens || usage.reasoning_tokens ||
                     usage.total_tokens || usage.cached_prompt_tokens || usage.cache_write_tokens;
    if (!any) {
      add(accounting.usage_unreported_requests, 1);
      return;
    }
    add(accounting.usage_reported_requests, 1);
    add(accounting.prompt_tokens, usage.prompt_tokens.value_or(0));
    add(accounting.completion_tokens, usage.completion_tokens.value_or(0));
    add(accounting.reasoning_tokens, usage.reasoning_tokens.value_or(0));
    add(accounting.cached_prompt_tokens, usage.cached_prompt_tokens.value_or(0));
    add(accounting.cache_write_tokens, usage.cache_write_tokens.value_or(0));
    add(accounting.total_tokens, usage.total_tokens ? *usage.total_tokens
                                                    : sum(usage.prompt_tokens.value_or(0),
                                                          usage.completion_tokens.value_or(0)));
  });
}

std::optional<UsageSummary> current_usage_summary() {
  auto accounting = current_accounting();
  if (!accounting) return std::nullopt;
  UsageSummary summary;
  summary.reported = accounting->usage_reported_requests > 0;
  constexpr auto kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  summary.total_tokens = static_cast<std::int64_t>(std::min(accounting->total_tokens, kMaxSigned));
  summary.complete = summary.reported && accounting->usage_unreported_requests == 0;
  return summary;
}

Result<std::optional<std::shared_ptr<tasks::TaskGenerationOperation>>> current_generation_operation(
    const BeginGenerationOperation& begin) {
  using Answer = std::optional<std::shared_ptr<tasks::TaskGenerationOperation>>;
  auto task = tasks::current_document_task();
  if (!task) return Answer();
  auto slot = task->generation_slot();
  if (!slot) {
    return fail("document_task_registry_unavailable",
                "The document task registry is unavailable. Restart varnel and try again.");
  }
  // The slot stays locked while the operation begins, so concurrent first calls begin one.
  if (!slot->operation) {
    auto begun = VARNEL_TRY(begin(task->document_id()));
    slot->operation = std::move(begun);
  }
  return Answer(slot->operation);
}

}  // namespace varnel::ai
