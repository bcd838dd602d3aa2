#include "app/foundation/tasks/cancellation_signal.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace varnel::tasks {

struct CancellationSignal::State {
  std::atomic<bool> canceled{false};
  std::mutex mutex;
  std::condition_variable woken;
};

CancellationSignal::CancellationSignal() : state_(std::make_shared<State>()) {}

void CancellationSignal::cancel() const {
  if (state_->canceled.exchange(true)) return;
  // Taking the mutex orders the wake-up after any waiter's check of the flag.
  std::lock_guard lock(state_->mutex);
  state_->woken.notify_all();
}

bool CancellationSignal::is_canceled() const { return state_->canceled.load(); }

void CancellationSignal::wait() const {
  std::unique_lock lock(state_->mutex);
  state_->woken.wait(lock, [&] { return state_->canceled.load(); });
}

bool CancellationSignal::wait_for(std::chrono::nanoseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->woken.wait_for(lock, timeout, [&] { return state_->canceled.load(); });
}

}  // namespace varnel::tasks
