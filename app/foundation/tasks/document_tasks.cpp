#include "app/foundation/tasks/document_tasks.hpp"

#include "app/foundation/redaction.hpp"
#include "app/foundation/clock.hpp"

namespace varnel::tasks {

struct ActiveDocumentTask::Shared {
  std::weak_ptr<DocumentRegistration::RegistryState> registry;
  std::string document_id;
  CancellationSignal signal;
  mutable PoisonableMutex progress_mutex;
  DocumentTaskProgress progress;
  mutable PoisonableMutex slot_mutex;
  std::shared_ptr<TaskGenerationOperation> operation;
};

struct DocumentRegistration::RegistryState {
  PoisonableMutex mutex;
  std::map<std::string, ActiveDocumentTask, std::less<>> tasks;
};

namespace {

CommandError registry_unavailable() {
  return CommandError("document_task_registry_unavailable",
                      "The document task registry is unavailable. Restart varnel and try again.");
}

thread_local const ActiveDocumentTask* t_current_task = nullptr;

// A broken registry counts one task, so that nobody concludes "free to use every worker".
std::uint64_t count_of(DocumentRegistration::RegistryState& registry) {
  auto lock = registry.mutex.lock();
  if (!lock) return 1;
  return registry.tasks.size();
}

}  // namespace

DocumentTaskProgress::DocumentTaskProgress(const DocumentTaskProgress& other)
    : DocumentTaskPhase(other), extension(other.extension ? other.extension->clone() : nullptr) {}

DocumentTaskProgress& DocumentTaskProgress::operator=(const DocumentTaskProgress& other) {
  if (this != &other) *this = DocumentTaskProgress(other);
  return *this;
}

json::Value DocumentTaskProgress::to_json() const {
  json::Value out = json::encode(static_cast<const DocumentTaskPhase&>(*this));
  if (extension) extension->write_json(out);
  return out;
}

// ---------------------------------------------------------------------------------------------
// ActiveDocumentTask

const std::string& ActiveDocumentTask::document_id() const { return shared_->document_id; }
const CancellationSignal& ActiveDocumentTask::signal() const { return shared_->signal; }

std::optional<DocumentTaskProgress> ActiveDocumentTask::progress() const {
  auto lock = shared_->progress_mutex.lock();
  if (!lock) return std::nullopt;
  return shared_->progress;
}

bool ActiveDocumentTask::update_progress(const std::function<void(DocumentTaskProgress&)>& change) const {
  auto lock = shared_->progress_mutex.lock();
  if (!lock) return false;
  change(shared_->progress);
  return true;
}

std::optional<ActiveDocumentTask::GenerationSlot> ActiveDocumentTask::generation_slot() const {
  auto lock = shared_->slot_mutex.lock();
  if (!lock) return std::nullopt;
  return GenerationSlot{std::move(*lock), shared_->operation};
}

// ---------------------------------------------------------------------------------------------
// Registration and registry

void DocumentRegistration::release() {
  if (!registry_) return;
  std::shared_ptr<RegistryState> registry = std::move(registry_);
  registry_.reset();
  signal_.cancel();
  auto lock = registry->mutex.lock();
  if (!lock) return;
  // A document holds one entry at most, so the entry under its id is this task's.
  if (auto it = registry->tasks.find(document_id_); it != registry->tasks.end()) registry->tasks.erase(it);
}

DocumentTaskRegistry::DocumentTaskRegistry(ActivityGate gate, TaskProgressExtensionFactory extension)
    : state_(std::make_shared<DocumentRegistration::RegistryState>()),
      gate_(std::move(gate)),
      extension_(std::move(extension)) {}

Result<ReservedDocumentTask> DocumentTaskRegistry::reserve_document_task(std::string_view document_id) {
  auto admission = VARNEL_TRY(gate_.enter_task());
  // Every refusal below drops the admission on the way out.
  auto lock = state_->mutex.lock();
  if (!lock) return fail(registry_unavailable());
  if (state_->tasks.contains(document_id)) {
    return fail("document_generation_already_running", "Flashcard generation is already running for this PDF.");
  }
  auto now = utc_now_millis();
  if (!now) return fail("invalid_system_clock", std::move(now).error());

  auto shared = std::make_shared<ActiveDocumentTask::Shared>();
  shared->registry = state_;
  shared->document_id = std::string(document_id);
  shared->progress.started_at = *now;
  shared->progress.phase_started_at = *now;
  if (extension_) shared->progress.extension = extension_();
  ActiveDocumentTask task(shared);
  state_->tasks.emplace(std::string(document_id), task);
  DocumentRegistration registration(state_, std::string(document_id), task.signal());
  return ReservedDocumentTask(std::move(admission), std::move(task), std::move(registration));
}

Result<void> DocumentTaskRegistry::cancel_document_task(std::string_view document_id) {
  auto lock = state_->mutex.lock();
  if (!lock) return fail(registry_unavailable());
  auto it = state_->tasks.find(document_id);
  if (it == state_->tasks.end()) {
    return fail("document_generation_not_running", "There is no active flashcard-generation request for this PDF.");
  }
  it->second.signal().cancel();
  return {};
}

std::optional<DocumentTaskProgress> DocumentTaskRegistry::document_task_progress(std::string_view document_id) const {
  auto lock = state_->mutex.lock();
  if (!lock) return std::nullopt;
  auto it = state_->tasks.find(document_id);
  if (it == state_->tasks.end()) return std::nullopt;
  return it->second.progress();
}

bool DocumentTaskRegistry::is_document_task_active(std::string_view document_id) const {
  auto lock = state_->mutex.lock();
  return lock && state_->tasks.contains(document_id);
}

bool DocumentTaskRegistry::is_document_task_canceled(std::string_view document_id) const {
  auto lock = state_->mutex.lock();
  if (!lock) return false;
  auto it = state_->tasks.find(document_id);
  return it != state_->tasks.end() && it->second.signal().is_canceled();
}

bool DocumentTaskRegistry::has_active_document_tasks() const {
  auto lock = state_->mutex.lock();
  return lock && !state_->tasks.empty();
}

std::uint64_t DocumentTaskRegistry::active_document_task_count() const { return count_of(*state_); }

void DocumentTaskRegistry::poison() { state_->mutex.poison(); }

// ---------------------------------------------------------------------------------------------
// The current task

CurrentDocumentTaskBinding::CurrentDocumentTaskBinding(ActiveDocumentTask task)
    : task_(std::move(task)), previous_(t_current_task) {
  t_current_task = &task_;
}

CurrentDocumentTaskBinding::~CurrentDocumentTaskBinding() { t_current_task = previous_; }

std::optional<ActiveDocumentTask> current_document_task() {
  if (t_current_task == nullptr) return std::nullopt;
  return *t_current_task;
}

void run_reserved_document_task_boxed(ReservedDocumentTask reserved, const std::function<Result<void>()>& work) {
  Result<void> outcome;
  {
    CurrentDocumentTaskBinding binding(reserved.task());
    outcome = work();
  }
  if (auto slot = reserved.task().generation_slot(); slot && slot->operation) slot->operation->finish(outcome);
}

std::optional<CancellationSignal> current_signal() {
  if (t_current_task == nullptr) return std::nullopt;
  return t_current_task->signal();
}

std::uint64_t active_document_task_count() {
  if (t_current_task == nullptr) return 0;
  auto registry = t_current_task->shared_->registry.lock();
  return registry ? count_of(*registry) : 0;
}

void set_current_task_phase_range(std::string_view phase, const PhaseRange& range) {
  if (t_current_task == nullptr) return;
  const std::string cut = logging::first_characters(phase, kMaxPhaseChars);
  t_current_task->update_progress([&](DocumentTaskProgress& progress) {
    if (cut != progress.phase) {
      progress.phase = cut;
      if (auto now = utc_now_millis()) progress.phase_started_at = *now;
    }
    progress.current_window = range.current_window;
    progress.current_window_end = range.current_window_end;
    progress.completed_windows = range.completed_windows;
    progress.total_windows = range.total_windows;
    progress.current_page_start = range.current_page_start;
    progress.current_page_end = range.current_page_end;
    progress.current_partition = range.current_partition;
    if (progress.extension) progress.extension->phase_reported(phase);
  });
}

}  // namespace varnel::tasks
