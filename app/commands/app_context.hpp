#pragma once

// The application handle that command adapters and start-up share: the published states, the
// library session gate, the two command executors, the asynchronous task runtime, the activity
// gate and the document task registry, the checks of stored payloads that opening a library
// runs, the events pushed to the interface and the window operations. One exists per running
// application; the program has one, tests may build several.

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "app/foundation/expected.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/tasks/activity_gate.hpp"
#include "app/foundation/tasks/document_tasks.hpp"
#include "library/database/payload_validators.hpp"

namespace varnel::app {

namespace library_session {
class Session;
}
namespace execution {
class Dispatcher;
}
namespace commands {
class Router;
class TaskRuntime;
}  // namespace commands

// Pushes named events ("varnel-lifecycle", "varnel-library-upgrade-progress", ...) to the
// interface. Implementations must be callable from any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // False when the event could not be delivered; callers ignore it.
  virtual bool emit(std::string_view event, const json::Value& payload) = 0;
};

// What the core asks of the main window. Called from worker threads; the window implementation
// posts the work to its event loop. The headless application has no window.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual bool main_window_exists() = 0;
  virtual Expected<void, std::string> set_main_window_title(const std::string& title) = 0;
  virtual Expected<void, std::string> apply_main_window_icon() = 0;
};

class AppContext {
 public:
  using Listener = std::function<void(const json::Value& payload)>;

  AppContext(std::shared_ptr<EventSink> events, std::shared_ptr<WindowPort> window,
             std::shared_ptr<const commands::Router> router);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // Publishes a state. False when a state of that type is already published (it is kept).
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::unique_lock lock(states_mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(state)))
        .second;
  }

  // The published state of that type, or nullptr.
  template <class T>
  std::shared_ptr<T> state() const {
    std::shared_lock lock(states_mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

  library_session::Session& session() const { return *session_; }
  const std::shared_ptr<library_session::Session>& session_handle() const { return session_; }
  execution::Dispatcher& dispatcher() const { return *dispatcher_; }
  commands::TaskRuntime& runtime() const { return *runtime_; }
  const std::shared_ptr<const commands::Router>& router() const { return router_; }
  WindowPort& window() const { return *window_; }

  // Long tasks and library maintenance are admitted here, and document tasks registered here.
  tasks::ActivityGate& activity_gate() { return gate_; }
  const tasks::ActivityGate& activity_gate() const { return gate_; }
  tasks::DocumentTaskRegistry& document_tasks() { return document_tasks_; }
  const tasks::DocumentTaskRegistry& document_tasks() const { return document_tasks_; }

  // The checks of stored payloads that opening the library runs; their owners register them
  // before start-up opens the library.
  library::release::PayloadValidators& payload_validators() { return payload_validators_; }
  const library::release::PayloadValidators& payload_validators() const { return payload_validators_; }

  // Pushes an event to the interface; a failure to deliver is ignored.
  void emit(std::string_view event, const json::Value& payload) const;

  // Listens to an event that the interface emits. Listeners run on the caller of deliver().
  void listen(std::string event, Listener listener);
  // Delivers an event from the interface to its listeners.
  void deliver(std::string_view event, const json::Value& payload) const;

  // Stops the executors and the task runtime: queued work is dropped (its calls are answered as
  // failed) and running work is waited for. Called once when the application ends.
  void shutdown();

 private:
  mutable std::shared_mutex states_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;

  mutable std::mutex listeners_mutex_;
  std::vector<std::pair<std::string, Listener>> listeners_;

  std::shared_ptr<EventSink> events_;
  std::shared_ptr<WindowPort> window_;
  std::shared_ptr<const commands::Router> router_;
  std::shared_ptr<library_session::Session> session_;
  std::unique_ptr<execution::Dispatcher> dispatcher_;
  std::unique_ptr<commands::TaskRuntime> runtime_;
  tasks::ActivityGate gate_;
  tasks::DocumentTaskRegistry document_tasks_;  // its tasks carry the AI accounting
  library::release::PayloadValidators payload_validators_;
};

using AppHandle = std::shared_ptr<AppContext>;

}  // namespace varnel::app
