#include "app/shell/dialogs/close_guard.hpp"

#include "app/commands/session_gate.hpp"
#include "app/foundation/tasks/activity_gate.hpp"
#include "app/foundation/tasks/document_tasks.hpp"
#include "app/platform/runtime.hpp"

namespace varnel::shell::dialogs {
namespace {

constexpr std::string_view kMainWindow = "main";

// Moves the lifecycle and tells the interface; a failed emission is ignored.
void announce(const app::AppContext& app, platform::LifecyclePhase phase) {
  auto runtime = app.state<platform::PlatformRuntime>();
  if (!runtime || !runtime->lifecycle) return;
  app.emit(platform::kLifecycleEvent, json::encode(runtime->lifecycle->transition(phase)));
}

}  // namespace

RunningWork process_running_work(const app::AppContext& app, std::function<bool()> learning_tasks) {
  std::weak_ptr<app::library_session::Session> session = app.session_handle();
  // Copies share the registry's and the gate's state, which outlive the context if need be.
  tasks::DocumentTaskRegistry document_tasks = app.document_tasks();
  tasks::ActivityGate gate = app.activity_gate();
  return RunningWork{
      [document_tasks] { return document_tasks.has_active_document_tasks(); },
      learning_tasks ? std::move(learning_tasks) : [] { return false; },
      [gate, session] {
        return gate.has_active_work([session] {
          auto held = session.lock();
          return held && held->has_active_requests();
        });
      },
  };
}

CloseGuard::CloseGuard(std::shared_ptr<app::AppContext> app, DialogPort& dialogs, RunningWork work,
                       std::function<void()> destroy_main_window)
    : app_(std::move(app)),
      dialogs_(dialogs),
      work_(std::move(work)),
      destroy_main_window_(std::move(destroy_main_window)),
      open_flag_(std::make_shared<std::atomic<bool>>(false)) {}

bool CloseGuard::work_running() const {
  for (const auto* query : {&work_.document_tasks, &work_.learning_tasks, &work_.gated_work}) {
    if (*query && (*query)()) return true;
  }
  return false;
}

CloseGuard::Decision CloseGuard::on_close_requested(std::string_view window_label) {
  // Before start-up has published the platform runtime the window closes as usual.
  if (!app_->state<platform::PlatformRuntime>()) return Decision::Proceed;
  announce(*app_, platform::LifecyclePhase::TerminationRequested);

  if (window_label == kMainWindow && work_running()) {
    if (open_flag_->exchange(true)) return Decision::Prevent;
    MessageDialog dialog{kConfirmTitle, kConfirmBody, DialogKind::Warning, kConfirmClose, std::string(kKeepWorking)};
    auto app = app_;
    auto flag = open_flag_;
    auto destroy = destroy_main_window_;
    dialogs_.show(std::move(dialog), [app, flag, destroy](bool accepted) {
      flag->store(false);
      if (accepted) {
        announce(*app, platform::LifecyclePhase::Terminating);
        destroy();
      } else {
        announce(*app, platform::LifecyclePhase::Foreground);
      }
    });
    return Decision::Prevent;
  }

  announce(*app_, platform::LifecyclePhase::Terminating);
  return Decision::Proceed;
}

}  // namespace varnel::shell::dialogs
