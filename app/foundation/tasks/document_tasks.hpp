#pragma once

// Document tasks: long work on one document (preparing it, generating flashcards, writing a
// study guide, editing an image set). The registry allows at most one task per document, gives
// each a CancellationSignal and a live progress record, and makes the running task visible to
// the code inside its work (so that AI requests deep inside can account on it) through a
// binding to the worker thread. The running application has one registry, in its context
// (app::AppContext::document_tasks); code inside a task reaches its task through that binding.
//
// Locks: the registry mutex may be taken before a task's progress mutex, never the reverse.
//
// The foundation knows only the generic part of a task's progress (phase, windows, pages);
// the accounting of AI requests is the AI area's extension of it (ai/tasks/).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "app/foundation/poisonable_mutex.hpp"
#include "app/foundation/tasks/activity_gate.hpp"
#include "app/foundation/tasks/cancellation_signal.hpp"

namespace varnel::tasks {

inline constexpr std::size_t kMaxPhaseChars = 80;

// Progress that another area keeps on every task beside the phase and the range (the AI
// area's request and usage accounting). The registry makes one for each task with the factory
// it was built with; it is read and changed only under the task's progress lock
// (ActiveDocumentTask::update_progress), and its keys follow the task's own in the record.
class TaskProgressExtension {
 public:
  virtual ~TaskProgressExtension() = default;
  virtual std::unique_ptr<TaskProgressExtension> clone() const = 0;
  // Every phase the work reports (set_current_task_phase_range), as it was given.
  virtual void phase_reported(std::string_view phase) = 0;
  // Adds its keys to the progress record, after the task's own.
  virtual void write_json(json::Value& record) const = 0;
};
using TaskProgressExtensionFactory = std::function<std::unique_ptr<TaskProgressExtension>()>;

// The task's own part of its progress: when it started, its phase and where it is.
struct DocumentTaskPhase {
  std::int64_t started_at = 0;  // Unix ms UTC
  std::string phase = "preparing";
  std::int64_t phase_started_at = 0;
  std::optional<std::uint64_t> current_window;
  std::optional<std::uint64_t> current_window_end;
  std::uint64_t completed_windows = 0;
  std::uint64_t total_windows = 0;
  std::optional<std::int64_t> current_page_start;
  std::optional<std::int64_t> current_page_end;
  std::optional<std::uint64_t> current_partition;
};
constexpr auto json_record(json::Tag<DocumentTaskPhase>) {
  using R = DocumentTaskPhase;
  return json::record<R>("DocumentTaskPhase",
                         json::required("startedAt", &R::started_at),
                         json::required("phase", &R::phase),
                         json::required("phaseStartedAt", &R::phase_started_at),
                         json::optional("currentWindow", &R::current_window),
                         json::optional("currentWindowEnd", &R::current_window_end),
                         json::required("completedWindows", &R::completed_windows),
                         json::required("totalWindows", &R::total_windows),
                         json::optional("currentPageStart", &R::current_page_start),
                         json::optional("currentPageEnd", &R::current_page_end),
                         json::optional("currentPartition", &R::current_partition));
}

// The live progress of one task, as the interface polls it: the task's own part, then the
// extension's.
struct DocumentTaskProgress : DocumentTaskPhase {
  // The other area's part; empty when the registry was built without a factory.
  std::unique_ptr<TaskProgressExtension> extension;

  DocumentTaskProgress() = default;
  DocumentTaskProgress(const DocumentTaskProgress& other);  // copies the extension too
  DocumentTaskProgress& operator=(const DocumentTaskProgress& other);
  DocumentTaskProgress(DocumentTaskProgress&&) noexcept = default;
  DocumentTaskProgress& operator=(DocumentTaskProgress&&) noexcept = default;

  // The record: the phase part's keys (absent values as null), then the extension's.
  json::Value to_json() const;
  // Equal when both write the same record.
  bool operator==(const DocumentTaskProgress& other) const { return to_json() == other.to_json(); }
};

// An operation that another area keeps on a task (the AI runtime's durable generation
// operation). The registry keeps it in the task's slot and finishes it with the work's outcome
// when the work returns.
class TaskGenerationOperation {
 public:
  virtual ~TaskGenerationOperation() = default;
  // Records the outcome once; must not fail its caller.
  virtual void finish(const Result<void>& outcome) = 0;
};

// One running task. Copies share the signal, the progress and the generation slot.
class ActiveDocumentTask {
 public:
  const std::string& document_id() const;
  const CancellationSignal& signal() const;

  // A copy of the progress; empty when its lock is poisoned.
  std::optional<DocumentTaskProgress> progress() const;

  // Runs change on the progress under its lock; false (nothing done) when the lock is poisoned.
  // An exception out of change poisons the lock.
  bool update_progress(const std::function<void(DocumentTaskProgress&)>& change) const;

  // The generation operation slot; empty when its lock is poisoned. Hold the guard only while
  // reading or filling the slot.
  struct GenerationSlot {
    PoisonableMutex::Guard guard;
    std::shared_ptr<TaskGenerationOperation>& operation;
  };
  std::optional<GenerationSlot> generation_slot() const;

  bool operator==(const ActiveDocumentTask& other) const { return shared_ == other.shared_; }

 private:
  friend class DocumentTaskRegistry;
  friend std::uint64_t active_document_task_count();
  struct Shared;
  explicit ActiveDocumentTask(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

// The claim on a document's slot. Releasing it cancels the task's signal (waking whatever
// still waits on it) and removes the document's entry from the registry.
class DocumentRegistration {
 public:
  DocumentRegistration(DocumentRegistration&&) noexcept = default;
  DocumentRegistration& operator=(DocumentRegistration&&) = delete;
  ~DocumentRegistration() { release(); }
  void release();

  // The registry's map and lock, shared by the registry, its registrations and its tasks.
  struct RegistryState;

 private:
  friend class DocumentTaskRegistry;
  DocumentRegistration(std::shared_ptr<RegistryState> registry, std::string document_id, CancellationSignal signal)
      : registry_(std::move(registry)), document_id_(std::move(document_id)), signal_(std::move(signal)) {}

  std::shared_ptr<RegistryState> registry_;  // empty once released
  std::string document_id_;
  CancellationSignal signal_;
};

// A successful reservation: the task, its registration and its activity-gate admission, all
// released together (registration first) when this is destroyed.
class ReservedDocumentTask {
 public:
  ReservedDocumentTask(ReservedDocumentTask&&) noexcept = default;
  ReservedDocumentTask& operator=(ReservedDocumentTask&&) = delete;

  const ActiveDocumentTask& task() const { return task_; }

 private:
  friend class DocumentTaskRegistry;
  ReservedDocumentTask(ActivityGuard admission, ActiveDocumentTask task, DocumentRegistration registration)
      : admission_(std::move(admission)), task_(std::move(task)), registration_(std::move(registration)) {}

  // Destroyed in reverse order: the registration before the admission.
  ActivityGuard admission_;
  ActiveDocumentTask task_;
  DocumentRegistration registration_;
};

class DocumentTaskRegistry {
 public:
  // A registry that admits its tasks through gate and gives each task's progress the extension
  // that `extension` makes (none when it is empty).
  explicit DocumentTaskRegistry(ActivityGate gate, TaskProgressExtensionFactory extension = {});

  // Admits a task at the activity gate and claims the document. Refusals: the gate's own,
  // "document_task_registry_unavailable", "document_generation_already_running",
  // "invalid_system_clock".
  Result<ReservedDocumentTask> reserve_document_task(std::string_view document_id);

  // Cancels the document's task; it stops at its next check and stays active until then.
  Result<void> cancel_document_task(std::string_view document_id);

  std::optional<DocumentTaskProgress> document_task_progress(std::string_view document_id) const;
  bool is_document_task_active(std::string_view document_id) const;
  bool is_document_task_canceled(std::string_view document_id) const;
  // A broken registry answers false here but 1 from active_document_task_count(), so that
  // nobody concludes both "nothing runs" and "free to use every worker".
  bool has_active_document_tasks() const;
  std::uint64_t active_document_task_count() const;

  // Breaks the registry for good. For tests, and for a holder that finds
  // the registry inconsistent.
  void poison();

 private:
  std::shared_ptr<DocumentRegistration::RegistryState> state_;
  ActivityGate gate_;
  TaskProgressExtensionFactory extension_;
};

// Makes task the current document task of this thread until destroyed (bindings nest). A
// task's work runs under one; code that hands part of the work to another thread binds the
// task there too: auto task = current_document_task(); pool.run([task] { bind... }).
class CurrentDocumentTaskBinding {
 public:
  explicit CurrentDocumentTaskBinding(ActiveDocumentTask task);
  ~CurrentDocumentTaskBinding();
  CurrentDocumentTaskBinding(const CurrentDocumentTaskBinding&) = delete;
  CurrentDocumentTaskBinding& operator=(const CurrentDocumentTaskBinding&) = delete;

 private:
  ActiveDocumentTask task_;
  const ActiveDocumentTask* previous_;
};

// The task whose work runs on this thread, if any.
std::optional<ActiveDocumentTask> current_document_task();

// The non-generic core of running a reserved task: binds it, runs work, finishes its
// generation operation with the outcome and releases the reservation. When work throws, the
// reservation is still released, and the operation is left unfinished.
void run_reserved_document_task_boxed(ReservedDocumentTask reserved, const std::function<Result<void>()>& work);

// Runs work (returning Result<T>) as the reserved task and returns its result unchanged.
template <class Work>
auto run_reserved_document_task(ReservedDocumentTask reserved, Work&& work) -> decltype(work()) {
  std::optional<decltype(work())> result;
  run_reserved_document_task_boxed(std::move(reserved), [&]() -> Result<void> {
    result.emplace(work());
    if (result->has_value()) return {};
    return fail(result->error());
  });
  return std::move(*result);
}

// Reserves and runs; when the reservation is refused the work never starts.
template <class Work>
auto run_document_task(DocumentTaskRegistry& registry, std::string_view document_id, Work&& work)
    -> decltype(work()) {
  auto reserved = VARNEL_TRY(registry.reserve_document_task(document_id));
  return run_reserved_document_task(std::move(reserved), std::forward<Work>(work));
}

// The signal of the current document task.
std::optional<CancellationSignal> current_signal();

// The number of tasks in the registry of the current document task (what worker planning
// divides the processors among), answered like DocumentTaskRegistry::active_document_task_count;
// 0 outside a task. Code that runs outside every task asks its registry instead.
std::uint64_t active_document_task_count();

// Where the current task is. Windows and pages are optional; a phase that differs from the
// stored one (after cutting to 80 characters) restarts phaseStartedAt. The progress extension
// hears of every phase reported.
struct PhaseRange {
  std::optional<std::uint64_t> current_window{};
  std::optional<std::uint64_t> current_window_end{};
  std::uint64_t completed_windows = 0;
  std::uint64_t total_windows = 0;
  std::optional<std::int64_t> current_page_start{};
  std::optional<std::int64_t> current_page_end{};
  std::optional<std::uint64_t> current_partition{};
};
void set_current_task_phase_range(std::string_view phase, const PhaseRange& range = {});

}  // namespace varnel::tasks
