#pragma once

// A dialog port that answers from a script, for the dialogs' logic without a window: each shown
// dialog is recorded and answered with the next scripted answer on a thread of its own, as the
// window answers on a dialog thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/shell/dialogs/dialog_port.hpp"

namespace varnel::shell::testing {

class ScriptedDialogs final : public dialogs::DialogPort {
 public:
  explicit ScriptedDialogs(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}
  ~ScriptedDialogs() override { join(); }

  void show(dialogs::MessageDialog dialog, std::function<void(bool accepted)> answered) override {
    std::optional<bool> answer;
    {
      std::lock_guard lock(mutex_);
      shown_.push_back(std::move(dialog));
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      } else {
        pending_.push_back(std::move(answered));
      }
      changed_.notify_all();
    }
    if (answer) start(std::move(answered), *answer);
  }

  void set_main_window_visible(bool visible) override {
    std::lock_guard lock(mutex_);
    visibility_.push_back(visible);
  }

  bool request_exit(int status) override {
    std::lock_guard lock(mutex_);
    exit_status_ = status;
    changed_.notify_all();
    return deliver_exit_;
  }

  void exit_now(int status) override {
    std::lock_guard lock(mutex_);
    exited_now_ = status;
    changed_.notify_all();
  }

  // Answers a dialog that was shown without a scripted answer.
  void answer_pending(bool accepted) {
    std::function<void(bool)> answered;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return;
      answered = std::move(pending_.front());
      pending_.pop_front();
    }
    start(std::move(answered), accepted);
  }

  // Waits until `count` dialogs were shown; false on timeout.
  bool wait_for_dialogs(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return shown_.size() >= count; });
  }

  // Waits for the exit request; its status, or nothing on timeout.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return exit_status_.has_value(); });
    return exit_status_;
  }

  std::vector<dialogs::MessageDialog> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<std::string> titles() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> titles;
    for (const auto& d : shown_) titles.push_back(d.title);
    return titles;
  }
  std::vector<bool> visibility_changes() const {
    std::lock_guard lock(mutex_);
    return visibility_;
  }
  std::optional<int> exited_now() const {
    std::lock_guard lock(mutex_);
    return exited_now_;
  }
  void refuse_exit_requests() { deliver_exit_ = false; }

  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }

 private:
  void start(std::function<void(bool)> answered, bool accepted) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back([answered = std::move(answered), accepted] { answered(accepted); });
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<bool> answers_;
  std::deque<std::function<void(bool)>> pending_;
  std::vector<dialogs::MessageDialog> shown_;
  std::vector<bool> visibility_;
  std::optional<int> exit_status_;
  std::optional<int> exited_now_;
  bool deliver_exit_ = true;
  std::vector<std::thread> threads_;
};

}  // namespace varnel::shell::testing
