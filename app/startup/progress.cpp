#include "app/startup/progress.hpp"

#include <limits>

#include "app/commands/app_context.hpp"
#include "app/foundation/logging.hpp"

namespace varnel::app::startup::progress {
namespace {

std::uint32_t next_sequence(const std::optional<Snapshot>& current) {
  if (!current) return 1;
  if (current->sequence == std::numeric_limits<std::uint32_t>::max()) return current->sequence;
  return current->sequence + 1;
}

}  // namespace

std::optional<Snapshot> ProgressState::snapshot() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void install(AppContext& app) {
  if (!app.manage(std::make_shared<ProgressState>())) return;
  const AppContext* context = &app;
  app.listen(kProgressRequestEvent, [context](const json::Value&) {
    auto state = context->state<ProgressState>();
    if (!state) return;
    if (auto current = state->snapshot()) context->emit(kProgressEvent, json::encode(*current));
  });
}

void publish(const AppContext& app, std::string message, bool completed) {
  auto state = app.state<ProgressState>();
  if (!state) return;
  Snapshot report;
  {
    std::lock_guard lock(state->mutex_);
    report.message = std::move(message);
    report.sequence = next_sequence(state->current_);
    report.completed = completed;
    if (completed) {
      report.permille = 1000;
    } else if (state->current_) {
      report.permille = state->current_->permille;
    }
    state->current_ = report;
  }
  app.emit(kProgressEvent, json::encode(report));
}

void publish_permille(const AppContext& app, std::uint32_t permille) {
  auto state = app.state<ProgressState>();
  if (!state) return;
  Snapshot report;
  {
    std::lock_guard lock(state->mutex_);
    if (!state->current_) return;
    report = *state->current_;
    report.sequence = next_sequence(state->current_);
    report.permille = static_cast<std::uint16_t>(permille > 1000 ? 1000 : permille);
    state->current_ = report;
  }
  app.emit(kProgressEvent, json::encode(report));
}

void report_upgrade_progress(const AppContext& app, const std::string& stage) {
  if (app.window().main_window_exists()) {
    (void)app.window().set_main_window_title("Varnel \u2014 " + stage);
  }
  publish(app, stage, false);
  logging::emit(logging::LogLevel::Info, "library.upgrade", "library_upgrade_progress", stage);
}

}  // namespace varnel::app::startup::progress
