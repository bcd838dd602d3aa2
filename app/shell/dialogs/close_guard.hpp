#pragma once

// The window close guard: a close request becomes lifecycle events for the interface, and
// closing the main window while study processing still runs asks once for confirmation.
// Confirming closes the window without asking again; declining returns to the foreground.

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "app/commands/app_context.hpp"
#include "app/shell/dialogs/dialog_port.hpp"

namespace varnel::shell::dialogs {

// The three questions, each "is work running?", asked in this order until one answers yes.
struct RunningWork {
  std::function<bool()> document_tasks;
  std::function<bool()> learning_tasks;
  std::function<bool()> gated_work;
};

// The registries of the application: document tasks, and the activity gate together with the
// library session's leases. Learning tasks of the knowledge runtime are asked through
// `learning_tasks` when that runtime exists.
RunningWork process_running_work(const app::AppContext& app, std::function<bool()> learning_tasks = {});

inline constexpr const char* kConfirmTitle = "Study processing is still running";
inline constexpr const char* kConfirmBody =
    "A document, collection, semantic preparation, tutor, device synchronization, or library maintenance "
    "operation is still running. Closing varnel will interrupt the request. Previously saved material and "
    "conversation messages will remain available. Close anyway?";
inline constexpr const char* kConfirmClose = "Close varnel";
inline constexpr const char* kKeepWorking = "Keep working";

class CloseGuard {
 public:
  // destroy_main_window closes the main window without a new close request; the guard calls it
  // from the dialog thread (the window posts it to its own thread).
  CloseGuard(std::shared_ptr<app::AppContext> app, DialogPort& dialogs, RunningWork work,
             std::function<void()> destroy_main_window);

  enum class Decision { Proceed, Prevent };

  // A close request for the window with this label; Prevent keeps the window open.
  Decision on_close_requested(std::string_view window_label);

  bool confirmation_open() const { return open_flag_->load(); }

 private:
  bool work_running() const;

  std::shared_ptr<app::AppContext> app_;
  DialogPort& dialogs_;
  RunningWork work_;
  std::function<void()> destroy_main_window_;
  // True while the confirmation is on screen; shared with the dialog's answer.
  std::shared_ptr<std::atomic<bool>> open_flag_;
};

}  // namespace varnel::shell::dialogs
