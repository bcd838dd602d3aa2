#include "app/foundation/tasks/activity_gate.hpp"

#include <limits>

#include "app/foundation/poisonable_mutex.hpp"

namespace varnel::tasks {

struct ActivityGuard::GateState {
  PoisonableMutex mutex;
  std::uint64_t active_count = 0;  // admissions held: tasks, or the one maintenance operation
  bool maintenance = false;        // the admission held is maintenance; then active_count is 1
};

namespace {

CommandError maintenance_busy() {
  return CommandError("learning_maintenance_busy",
                      "Finish or cancel active document, collection, tutor, preparation, or device synchronization "
                      "work before library maintenance; finish maintenance before starting another task.");
}

CommandError gate_unavailable() {
  return CommandError("learning_task_registry_unavailable",
                      "Task admission is unavailable. Restart varnel before trying again.");
}

}  // namespace

ActivityGuard& ActivityGuard::operator=(ActivityGuard&& other) noexcept {
  if (this != &other) {
    release();
    gate_ = std::move(other.gate_);
    maintenance_ = other.maintenance_;
  }
  return *this;
}

ActivityGuard::~ActivityGuard() { release(); }

void ActivityGuard::release() {
  if (!gate_) return;
  std::shared_ptr<GateState> gate = std::move(gate_);
  gate_.reset();
  auto lock = gate->mutex.lock();
  if (!lock) return;
  if (gate->active_count > 0) --gate->active_count;
  if (maintenance_) gate->maintenance = false;
}

ActivityGate::ActivityGate() : state_(std::make_shared<ActivityGuard::GateState>()) {}

Result<ActivityGuard> ActivityGate::enter(bool maintenance) {
  auto lock = state_->mutex.lock();
  if (!lock) return fail(gate_unavailable());
  if (state_->maintenance) return fail(maintenance_busy());
  if (maintenance && state_->active_count > 0) return fail(maintenance_busy());
  if (state_->active_count == std::numeric_limits<std::uint64_t>::max()) return fail(gate_unavailable());
  ++state_->active_count;
  state_->maintenance = maintenance;
  return ActivityGuard(state_, maintenance);
}

Result<MaintenanceGuard> ActivityGate::enter_maintenance() {
  auto guard = VARNEL_TRY(enter(true));
  return MaintenanceGuard(std::move(guard));
}

bool ActivityGate::has_active_work(const std::function<bool()>& has_active_requests) const {
  {
    auto lock = state_->mutex.lock();
    if (!lock || state_->active_count > 0) return true;
  }
  return has_active_requests ? has_active_requests() : false;
}

void ActivityGate::poison() { state_->mutex.poison(); }

}  // namespace varnel::tasks
