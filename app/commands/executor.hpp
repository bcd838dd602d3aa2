#pragma once

// The two command executors. Every admitted command runs on one of two long-lived worker
// threads, each fed by a bounded first-in-first-out queue: the control executor for the few
// commands that must answer while ordinary work is backed up (session status, cancellations,
// platform switches) and the ordinary executor for all others. A full queue refuses at once; an
// exception escaping a command is answered "native_command_panicked" and the worker goes on.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/commands/invocation.hpp"
#include "app/commands/session_gate.hpp"
#include "app/commands/unique_function.hpp"
#include "app/foundation/error.hpp"

namespace varnel::app::commands {
class Router;
}

namespace varnel::app::execution {

inline constexpr const char* kQueueFullCode = "native_command_queue_full";
inline constexpr const char* kQueueFullMessage =
    "Native command capacity is full. This request was not executed; wait for current work to "
    "finish before trying again.";
inline constexpr const char* kUnavailableCode = "native_command_executor_unavailable";
inline constexpr const char* kUnavailableMessage =
    "Native command execution is unavailable. This request was not executed. Restart Varnel.";

inline constexpr const char* kControlThreadName = "varnel-native-controls";
inline constexpr std::size_t kControlCapacity = 16;
inline constexpr const char* kOrdinaryThreadName = "varnel-native-commands";
inline constexpr std::size_t kOrdinaryCapacity = 64;

// One queued command.
struct Job {
  // Runs the router on the invocation, then releases the lease.
  commands::UniqueFunction<void()> execute;
  // Rejects the invocation with "native_command_panicked".
  commands::UniqueFunction<void()> on_panic;
  std::chrono::steady_clock::time_point queued_at;
};

// One named worker thread behind a bounded queue.
class Executor {
 public:
  enum class Push { kAccepted, kFull, kClosed };

  // Starts the worker; "native_command_executor_unavailable" when the thread cannot start.
  static Result<std::unique_ptr<Executor>> create(std::string name, std::size_t capacity);
  ~Executor();

  // Queues without waiting. A refused job is handed back through `job` untouched.
  Push try_push(Job& job);

  // Closes the queue, releases the queued jobs without running them and waits for the job that
  // runs now.
  void close();

  const std::string& name() const { return state_->name; }

 private:
  // What the worker thread uses. The worker holds its own reference, because the last job can
  // release the last reference to the application and so destroy this executor on its own
  // worker thread; the worker then finds the queue closed and ends without touching the
  // executor.
  struct State {
    State(std::string name_, std::size_t capacity_) : name(std::move(name_)), capacity(capacity_) {}
    const std::string name;
    const std::size_t capacity;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> queue;
    bool closed = false;
  };

  explicit Executor(std::shared_ptr<State> state) : state_(std::move(state)) {}
  static void worker_loop(const std::shared_ptr<State>& state);
  static void run(const State& state, Job job);

  std::shared_ptr<State> state_;
  std::thread worker_;
};

// True for a command the router declares for the control executor (exact, case-sensitive
// names).
bool is_control(const commands::Router& router, std::string_view command);

// The control and ordinary executors of one application, each started on first use.
class Dispatcher {
 public:
  Dispatcher() = default;
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Queues the invocation (with its lease) on its executor, or answers it with the refusal. The
  // lease is always released before a refusal is sent. The router comes from the invocation's
  // application.
  void dispatch(commands::Invocation invocation, std::optional<library_session::Lease> lease);

  // Closes both executors (see Executor::close); later dispatches are refused as unavailable.
  void shutdown();

 private:
  struct Slot {
    std::once_flag started;
    std::unique_ptr<Executor> executor;  // null when its thread could not start
  };
  Executor* executor_for(bool control);

  Slot control_;
  Slot ordinary_;
  std::atomic<bool> shut_down_{false};
};

}  // namespace varnel::app::execution
