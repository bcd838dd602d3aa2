#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/app_context.hpp"

namespace varnel::app::testing {

// Keeps every event pushed to the interface.
class RecordingEvents final : public EventSink {
 public:
  bool emit(std::string_view event, const json::Value& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), payload);
    return true;
  }
  std::vector<std::pair<std::string, json::Value>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<json::Value> payloads(std::string_view event) const {
    std::vector<json::Value> out;
    for (const auto& [name, payload] : events()) {
      if (name == event) out.push_back(payload);
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, json::Value>> events_;
};

// A main window that records its title.
class RecordingWindow final : public WindowPort {
 public:
  bool main_window_exists() override { return true; }
  Expected<void, std::string> set_main_window_title(const std::string& title) override {
    std::lock_guard lock(mutex_);
    titles.push_back(title);
    return {};
  }
  Expected<void, std::string> apply_main_window_icon() override {
    std::lock_guard lock(mutex_);
    ++icons_applied;
    return {};
  }
  std::vector<std::string> titles;
  int icons_applied = 0;

 private:
  std::mutex mutex_;
};

}  // namespace varnel::app::testing
