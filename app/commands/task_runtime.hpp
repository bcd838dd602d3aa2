#pragma once

// The shared asynchronous runtime: asynchronous command bodies and the start-up sequence run
// here, off the command executors. A task is a plain callable run to completion on a worker; a
// task that must wait (for a lease drain, a provider reply, a blocking step) simply blocks its
// worker, and the pool grows a thread whenever no worker is idle, up to a fixed ceiling, so one
// waiting task never holds up another.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/unique_function.hpp"

namespace varnel::app::commands {

class TaskRuntime {
 public:
  using Task = UniqueFunction<void()>;

  // Workers are named name_prefix (for the operating system and diagnostics).
  explicit TaskRuntime(std::string name_prefix = "varnel-runtime", std::size_t max_threads = 512);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Starts a task. False after shutdown; the task is then released without running.
  bool spawn(Task task);

  // Refuses new tasks, releases the queued ones without running them and waits for the running
  // ones. Idempotent.
  void shutdown();

  // Number of worker threads started so far.
  std::size_t thread_count() const;

 private:
  // What the workers use. Each worker holds its own reference, because a task can release the
  // last reference to the application and so destroy this runtime on one of its own workers;
  // that worker then finds the runtime stopped and ends without touching it.
  struct State {
    State(std::string name_prefix_, std::size_t max_threads_)
        : name_prefix(std::move(name_prefix_)), max_threads(max_threads_) {}
    const std::string name_prefix;
    const std::size_t max_threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> queue;
    std::vector<std::thread> threads;
    std::size_t idle = 0;
    bool stopped = false;
  };

  static void worker_loop(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace varnel::app::commands
