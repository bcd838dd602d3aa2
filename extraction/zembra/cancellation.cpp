#include "zembra/cancellation.hpp"

#include "zembra/extractors/security.hpp"

namespace zembra {

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() const { state_->cancelled.store(true, std::memory_order_release); }

bool CancellationToken::is_cancelled() const {
  if (state_->cancelled.load(std::memory_order_acquire)) return true;
  const std::int64_t deadline = state_->deadline_ns.load(std::memory_order_acquire);
  if (deadline == INT64_MAX) return false;
  if (Clock::now().time_since_epoch() >= std::chrono::nanoseconds(deadline)) {
    state_->expired.store(true, std::memory_order_release);
    state_->cancelled.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

void CancellationToken::set_deadline(Clock::time_point deadline) const {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  std::int64_t current = state_->deadline_ns.load(std::memory_order_acquire);
  while (ns < current && !state_->deadline_ns.compare_exchange_weak(current, ns, std::memory_order_acq_rel)) {
  }
}

std::optional<CancellationToken::Clock::time_point> CancellationToken::deadline() const {
  const std::int64_t deadline = state_->deadline_ns.load(std::memory_order_acquire);
  if (deadline == INT64_MAX) return std::nullopt;
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(deadline)));
}

bool CancellationToken::deadline_passed() const { return state_->expired.load(std::memory_order_acquire); }

Status IterationBudget::poll() const {
  if (token_ && token_->is_cancelled()) return ZembraError::cancelled();
  return {};
}

ZembraError IterationBudget::iterations_exceeded() const {
  return extractors::security::SecurityError::too_many_iterations(used_, max_).into_error();
}

}  // namespace zembra
