#pragma once

// The application without its window: the application state, the start-up sequence against a
// data directory, and every command through the same road the window uses (session gate,
// executors, router, adapter). The desktop window wraps one Application: it hands over its data
// directory, its window operations and its event delivery, runs start() on a blocking worker and
// forwards each call of the interface to invoke().

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/app_context.hpp"
#include "app/commands/command_table.hpp"
#include "app/commands/invocation.hpp"
#include "app/commands/router.hpp"
#include "app/foundation/expected.hpp"
#include "app/platform/application_id.hpp"
#include "app/platform/ports.hpp"

namespace varnel::app {

struct ApplicationOptions {
  // The application data directory (the library root). Its last component must equal the
  // application identifier.
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> resource_dir;
  std::string application_id = std::string(platform::kApplicationId);

  // Where pushed events go, and the main window; both may be left empty (no window).
  std::shared_ptr<EventSink> events;
  std::shared_ptr<WindowPort> window;
  // The shell's file dialogs; empty in a process without a window.
  std::shared_ptr<platform::FileDialogs> dialogs;

  // Commands beyond the system table and their registration, for tests and benchmarks.
  std::vector<commands::CommandSpec> extra_commands;
  std::function<void(commands::Router&)> register_extra;

  // Test hook: start-up fails at a stage for which this returns a text.
  std::function<std::optional<std::string>(std::string_view stage)> inject_startup_failure;
};

class Application {
 public:
  using Done = std::function<void(commands::CallOutcome)>;

  explicit Application(ApplicationOptions options);
  // Stops the executors and the task runtime (queued calls are answered as failed).
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Installs the progress state and runs the start-up sequence on the calling thread. The error
  // is the stage-tagged text of the start-up failure dialog.
  Expected<void, std::string> start();

  // One call of the interface; `done` receives its answer once, on whichever thread answers.
  void invoke(std::string name, commands::Payload payload, Done done);
  // The same, waiting for the answer.
  commands::CallOutcome invoke(std::string name, json::Value args = json::Value::object());

  // An event emitted by the interface (such as "varnel-library-upgrade-progress-request").
  void deliver_event(std::string_view event, const json::Value& payload);

  AppContext& context() { return *context_; }
  const std::shared_ptr<AppContext>& handle() const { return context_; }

 private:
  ApplicationOptions options_;
  std::shared_ptr<AppContext> context_;
};

}  // namespace varnel::app
