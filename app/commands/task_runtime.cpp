#include "app/commands/task_runtime.hpp"

#include "app/foundation/logging.hpp"
#include "app/foundation/thread_name.hpp"

namespace varnel::app::commands {

TaskRuntime::TaskRuntime(std::string name_prefix, std::size_t max_threads)
    : state_(std::make_shared<State>(std::move(name_prefix), max_threads == 0 ? 1 : max_threads)) {}

TaskRuntime::~TaskRuntime() { shutdown(); }

bool TaskRuntime::spawn(Task task) {
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  if (state.stopped) {
    lock.unlock();
    task = nullptr;  // released outside the lock: it may own leases and answer channels
    return false;
  }
  state.queue.push_back(std::move(task));
  // Every queued task needs a free worker; grow when all are busy so a blocked task never
  // delays an unrelated one.
  if (state.idle < state.queue.size() && state.threads.size() < state.max_threads) {
    state.threads.emplace_back([shared = state_] { worker_loop(shared); });
  } else {
    state.wake.notify_one();
  }
  return true;
}

void TaskRuntime::worker_loop(const std::shared_ptr<State>& shared) {
  State& state = *shared;
  set_current_thread_name(state.name_prefix);
  std::unique_lock lock(state.mutex);
  for (;;) {
    ++state.idle;
    state.wake.wait(lock, [&state] { return state.stopped || !state.queue.empty(); });
    --state.idle;
    if (state.stopped) return;
    Task task = std::move(state.queue.front());
    state.queue.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      logging::report_panic("asynchronous task on " + state.name_prefix);
    }
    task = nullptr;  // release what the task owned before taking the next one
    lock.lock();
  }
}

void TaskRuntime::shutdown() {
  std::deque<Task> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
    dropped.swap(state_->queue);
    threads.swap(state_->threads);
  }
  state_->wake.notify_all();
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
  std::lock_guard lock(state_->mutex);
  return state_->threads.size();
}

}  // namespace varnel::app::commands
