#include "app/commands/app_context.hpp"

#include "ai/tasks/task_usage.hpp"
#include "app/commands/executor.hpp"
#include "app/commands/router.hpp"
#include "app/commands/session_gate.hpp"
#include "app/commands/task_runtime.hpp"

namespace varnel::app {
namespace {

class NoEvents final : public EventSink {
 public:
  bool emit(std::string_view, const json::Value&) override { return false; }
};

class NoWindow final : public WindowPort {
 public:
  bool main_window_exists() override { return false; }
  Expected<void, std::string> set_main_window_title(const std::string&) override {
    return unexpected(std::string("The main window is unavailable."));
  }
  Expected<void, std::string> apply_main_window_icon() override {
    return unexpected(std::string("The main window is unavailable."));
  }
};

}  // namespace

AppContext::AppContext(std::shared_ptr<EventSink> events, std::shared_ptr<WindowPort> window,
                       std::shared_ptr<const commands::Router> router)
    : events_(events ? std::move(events) : std::make_shared<NoEvents>()),
      window_(window ? std::move(window) : std::make_shared<NoWindow>()),
      router_(router ? std::move(router) : std::make_shared<const commands::Router>()),
      session_(library_session::Session::create()),
      dispatcher_(std::make_unique<execution::Dispatcher>()),
      runtime_(std::make_unique<commands::TaskRuntime>()),
      document_tasks_(gate_, ai::make_task_accounting) {}

AppContext::~AppContext() { shutdown(); }

void AppContext::emit(std::string_view event, const json::Value& payload) const {
  try {
    (void)events_->emit(event, payload);
  } catch (...) {
    // A failed emission is ignored by every caller.
  }
}

void AppContext::listen(std::string event, Listener listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.emplace_back(std::move(event), std::move(listener));
}

void AppContext::deliver(std::string_view event, const json::Value& payload) const {
  std::vector<Listener> matching;
  {
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [name, listener] : listeners_) {
      if (name == event) matching.push_back(listener);
    }
  }
  for (const auto& listener : matching) listener(payload);
}

void AppContext::shutdown() {
  dispatcher_->shutdown();
  runtime_->shutdown();
}

}  // namespace varnel::app
