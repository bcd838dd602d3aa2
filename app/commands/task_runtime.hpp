#pragma once

// The shared asynchronous runtime: asynchronous command bodies and the start-up sequence run
// here, off the command executors. A task is a plain callable run to completion on a worker; a
// task that must wait (for a lease drain, a provider reply, a blocking step) simply blocks its
// worker, and the pool grows a thread whenever no worker is idle, up to a fixed ceiling, so one
// waiting task never holds up another.

#include <condition_variable>
#include <cstddef>
#include <deque>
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
  void worker_loop();

  const std::string name_prefix_;
  const std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopped_ = false;
};

}  // namespace varnel::app::commands
