#pragma once

// The activity gate: long tasks (document work, knowledge preparation, course writing, device
// synchronisation, ...) and library maintenance (restore, backup, clearing the semantic index,
// tutor memory changes) never overlap. Any number of tasks may hold admissions together, or
// exactly one maintenance operation. Nobody waits at the gate: a refusal is returned at once.
// The running application has one gate, in its context (app::AppContext::activity_gate).

#include <cstdint>
#include <functional>
#include <memory>

#include "app/foundation/error.hpp"

namespace varnel::tasks {

class ActivityGate;

// One admission; releasing it (or destroying it) returns the admission. Move-only; may be
// released on another thread than the one that took it.
class ActivityGuard {
 public:
  ActivityGuard(ActivityGuard&& other) noexcept = default;
  ActivityGuard& operator=(ActivityGuard&& other) noexcept;
  ActivityGuard(const ActivityGuard&) = delete;
  ActivityGuard& operator=(const ActivityGuard&) = delete;
  ~ActivityGuard();

  bool is_maintenance() const { return maintenance_; }
  void release();

 private:
  friend class ActivityGate;
  struct GateState;
  ActivityGuard(std::shared_ptr<GateState> gate, bool maintenance) : gate_(std::move(gate)), maintenance_(maintenance) {}

  std::shared_ptr<GateState> gate_;  // empty once released
  bool maintenance_;
};

// The admission of a maintenance operation; maintenance code holds this type.
class MaintenanceGuard {
 public:
  explicit MaintenanceGuard(ActivityGuard guard) : guard_(std::move(guard)) {}
  void release() { guard_.release(); }

 private:
  ActivityGuard guard_;
};

class ActivityGate {
 public:
  // A fresh gate. Copies share it (its state lives as long as any copy or guard).
  ActivityGate();

  // Admits a task or the one maintenance operation. Refusals: "learning_maintenance_busy"
  // while maintenance runs, or when maintenance asks while tasks run;
  // "learning_task_registry_unavailable" when the gate is broken.
  Result<ActivityGuard> enter(bool maintenance);
  Result<ActivityGuard> enter_task() { return enter(false); }
  Result<MaintenanceGuard> enter_maintenance();

  // Whether anything still works: an admission is held, the gate is broken, or (asked only
  // when the gate is idle, never under its lock) the library session holds a lease.
  bool has_active_work(const std::function<bool()>& has_active_requests) const;

  // Breaks the gate for good: admissions are refused and has_active_work()
  // answers true. For a holder that finds the gate's state inconsistent, and for tests.
  void poison();

 private:
  std::shared_ptr<ActivityGuard::GateState> state_;
};

}  // namespace varnel::tasks
