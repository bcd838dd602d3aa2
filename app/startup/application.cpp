#include "app/startup/application.hpp"

#include <future>
#include <thread>

#include "app/commands/session_gate.hpp"
#include "app/commands/shell_commands.hpp"
#include "app/commands/study_content_commands.hpp"
#include "app/commands/transfer_commands.hpp"
#include "app/commands/study_content_commands.hpp"
#include "app/commands/task_runtime.hpp"
#include "app/startup/progress.hpp"
#include "app/startup/startup.hpp"

namespace varnel::app {
namespace {

std::shared_ptr<const commands::Router> build_router(const ApplicationOptions& options) {
  auto router = std::make_shared<commands::Router>(options.extra_commands);
  commands::register_shell_commands(*router);
  commands::register_transfer_commands(*router);
  commands::register_study_content_commands(*router);
  if (options.register_extra) options.register_extra(*router);
  return router;
}

}  // namespace

Application::Application(ApplicationOptions options)
    : options_(std::move(options)),
      context_(std::make_shared<AppContext>(options_.events, options_.window,
                                            build_router(options_))) {}

Application::~Application() { context_->shutdown(); }

Expected<void, std::string> Application::start() {
  startup::progress::install(*context_);
  startup::StartupEnvironment environment;
  environment.application_id = options_.application_id;
  const std::filesystem::path data_dir = options_.data_dir;
  environment.app_data_dir = [data_dir]() -> Expected<std::filesystem::path, std::string> {
    if (data_dir.empty()) {
      return unexpected(std::string("No application data directory was given."));
    }
    return data_dir;
  };
  const auto resource_dir = options_.resource_dir;
  environment.resource_dir = [resource_dir] { return resource_dir; };
  environment.shell.application_id = options_.application_id;
  environment.shell.dialogs = options_.dialogs;
  std::weak_ptr<AppContext> weak = context_;
  environment.shell.spawn_blocking = [weak](std::function<void()> work) {
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    auto context = weak.lock();
    if (context && context->runtime().spawn([shared] { (*shared)(); })) return;
    // The runtime has stopped: the work still runs once, on a thread of its own.
    std::thread([shared] { (*shared)(); }).detach();
  };
  environment.inject_failure = options_.inject_startup_failure;
  return startup::initialize(*context_, environment);
}

void Application::invoke(std::string name, commands::Payload payload, Done done) {
  commands::Invocation invocation{std::move(name), std::move(payload),
                                  commands::Responder(std::move(done)), context_};
  library_session::handle(std::move(invocation));
}

commands::CallOutcome Application::invoke(std::string name, json::Value args) {
  auto promise = std::make_shared<std::promise<commands::CallOutcome>>();
  auto answer = promise->get_future();
  invoke(std::move(name), commands::Payload(std::move(args)),
         [promise](commands::CallOutcome outcome) { promise->set_value(std::move(outcome)); });
  return answer.get();
}

void Application::deliver_event(std::string_view event, const json::Value& payload) {
  context_->deliver(event, payload);
}

}  // namespace varnel::app
