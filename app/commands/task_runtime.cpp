#include "app/commands/task_runtime.hpp"

#include "app/foundation/logging.hpp"
#include "app/foundation/thread_name.hpp"

namespace varnel::app::commands {

TaskRuntime::TaskRuntime(std::string name_prefix, std::size_t max_threads)
    : name_prefix_(std::move(name_prefix)), max_threads_(max_threads == 0 ? 1 : max_threads) {}

TaskRuntime::~TaskRuntime() { shutdown(); }

bool TaskRuntime::spawn(Task task) {
  std::unique_lock lock(mutex_);
  if (stopped_) {
    lock.unlock();
    task = nullptr;  // released outside the lock: it may own leases and answer channels
    return false;
  }
  queue_.push_back(std::move(task));
  // Every queued task needs a free worker; grow when all are busy so a blocked task never
  // delays an unrelated one.
  if (idle_ < queue_.size() && threads_.size() < max_threads_) {
    threads_.emplace_back([this] { worker_loop(); });
  } else {
    wake_.notify_one();
  }
  return true;
}

void TaskRuntime::worker_loop() {
  set_current_thread_name(name_prefix_);
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
    --idle_;
    if (stopped_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      logging::report_panic("asynchronous task on " + name_prefix_);
    }
    task = nullptr;  // release what the task owned before taking the next one
    lock.lock();
  }
}

void TaskRuntime::shutdown() {
  std::deque<Task> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(queue_);
    threads.swap(threads_);
  }
  wake_.notify_all();
  dropped.clear();
  for (auto& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // shut down from one of its own tasks: that task ends on its own
    } else {
      thread.join();
    }
  }
}

std::size_t TaskRuntime::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

}  // namespace varnel::app::commands
