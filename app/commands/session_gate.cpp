#include "app/commands/session_gate.hpp"

#include <limits>

#include "app/commands/app_context.hpp"
#include "app/commands/executor.hpp"
#include "app/commands/router.hpp"

namespace varnel::app::library_session {
namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

CommandError recovery_required() {
  return CommandError(kRecoveryRequiredCode, kRecoveryRequiredMessage);
}

}  // namespace

Lease& Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    release();
    session_ = std::move(other.session_);
  }
  return *this;
}

void Lease::release() {
  if (auto session = std::move(session_)) session->release_lease();
}

std::shared_ptr<Session> Session::create() { return std::shared_ptr<Session>(new Session()); }

std::optional<CommandError> Session::admission_error(const State& state,
                                                     std::optional<std::uint64_t> generation) {
  // A stale request is reported as a changed library even while a restore runs.
  if (generation.value_or(0) != state.generation) {
    return CommandError(kGenerationChangedCode, kGenerationChangedMessage);
  }
  if (state.recovery_required) return recovery_required();
  if (state.restoring) return CommandError(kRestoreInProgressCode, kRestoreInProgressMessage);
  return std::nullopt;
}

Result<Lease> Session::enter(std::optional<std::uint64_t> generation) {
  auto guard = mutex_.lock();
  if (!guard) return fail(recovery_required());
  if (auto error = admission_error(state_, generation)) return fail(std::move(*error));
  if (state_.active_leases == kMaxCount) return fail(recovery_required());
  ++state_.active_leases;
  return Lease(shared_from_this());
}

Result<Lease> Session::enter_current() {
  auto current = VARNEL_TRY(status());
  return enter(current.generation);
}

Result<SessionStatus> Session::status() const {
  auto guard = mutex_.lock();
  if (!guard) return fail(recovery_required());
  SessionStatus status;
  status.generation = state_.generation;
  status.restoring = state_.restoring;
  status.recovery_required = state_.recovery_required;
  status.ready = !state_.restoring && !state_.recovery_required;
  return status;
}

Result<Replacement> Session::begin_restore(std::optional<std::uint64_t> generation) {
  auto guard = mutex_.lock();
  if (!guard) return fail(recovery_required());
  if (auto error = admission_error(state_, generation)) return fail(std::move(*error));
  state_.restoring = true;
  // Running commands are allowed to finish; there is no time limit.
  drained_.wait(guard->native(),
                [this] { return mutex_.poisoned() || state_.active_leases == 0; });
  if (mutex_.poisoned()) return fail(recovery_required());
  return Replacement(shared_from_this());
}

bool Session::has_active_requests() const {
  auto guard = mutex_.lock();
  return !guard || state_.active_leases > 0;
}

std::uint64_t Session::active_lease_count() const {
  auto guard = mutex_.lock();
  return guard ? state_.active_leases : 0;
}

void Session::release_lease() {
  auto guard = mutex_.lock();
  if (!guard) {
    drained_.notify_all();  // a waiting replacement must see the broken lock
    return;
  }
  const std::uint64_t before = state_.active_leases;
  if (before > 0) --state_.active_leases;
  if (before <= 1) drained_.notify_all();
}

void Session::abandon(bool recovery_on_abandon) {
  auto guard = mutex_.lock();
  if (!guard) return;
  state_.restoring = false;
  if (recovery_on_abandon) state_.recovery_required = true;
}

Replacement::~Replacement() {
  if (session_ && !finished_) session_->abandon(recovery_on_abandon_);
}

Result<std::uint64_t> Replacement::finish(bool changed) && {
  Session& session = *session_;
  std::uint64_t generation = 0;
  {
    auto guard = session.mutex_.lock();
    if (!guard) return fail(recovery_required());
    if (changed) {
      if (session.state_.generation == kMaxCount) {
        // Abandoned by the destructor once the lock is released.
        return fail(recovery_required());
      }
      ++session.state_.generation;
    }
    session.state_.restoring = false;
    session.state_.recovery_required = false;
    finished_ = true;
    generation = session.state_.generation;
  }
  return generation;
}

Result<std::optional<std::uint64_t>> requested_generation(const commands::Payload& payload) {
  const auto* value = std::get_if<json::Value>(&payload);
  if (value == nullptr || !value->is_object()) return std::optional<std::uint64_t>();
  auto member = value->find("libraryGeneration");
  if (member == value->end() || member->is_null()) return std::optional<std::uint64_t>();
  // 1.0 and 1e0 are not integers.
  auto generation = json::integer_value<std::uint64_t>(*member);
  if (!generation) return fail(kInvalidGenerationCode, kInvalidGenerationMessage);
  return std::optional<std::uint64_t>(*generation);
}

void handle(commands::Invocation invocation) {
  AppContext& app = *invocation.app;
  const commands::CommandSpec* spec = app.router()->find(invocation.name);
  if (spec != nullptr && spec->admission != commands::Admission::kLease) {
    app.dispatcher().dispatch(std::move(invocation), std::nullopt);
    return;
  }
  auto generation = requested_generation(invocation.payload);
  if (!generation) {
    invocation.responder.reject(generation.error());
    return;
  }
  auto lease = app.session().enter(*generation);
  if (!lease) {
    invocation.responder.reject(lease.error());
    return;
  }
  app.dispatcher().dispatch(std::move(invocation), std::move(*lease));
}

}  // namespace varnel::app::library_session
