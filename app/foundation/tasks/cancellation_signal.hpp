#pragma once

// Cooperative cancellation of long work. The task and whoever may cancel it hold copies of the
// same signal; the task checks it at every stage (or waits on it) and stops by itself.

#include <chrono>
#include <memory>

namespace varnel::tasks {

class CancellationSignal {
 public:
  // A fresh signal, not canceled.
  CancellationSignal();
  // Copies share the signal. A moved-from signal stays usable (moving copies).
  CancellationSignal(const CancellationSignal&) = default;
  CancellationSignal& operator=(const CancellationSignal&) = default;

  // Sets the flag; the first call wakes every thread waiting on the signal.
  void cancel() const;

  bool is_canceled() const;

  // Blocks until the signal is canceled.
  void wait() const;

  // Blocks until the signal is canceled or the timeout passes; true when canceled.
  bool wait_for(std::chrono::nanoseconds timeout) const;

  // Whether both are copies of one signal.
  bool operator==(const CancellationSignal& other) const { return state_ == other.state_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace varnel::tasks
