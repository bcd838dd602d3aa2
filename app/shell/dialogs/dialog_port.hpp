#pragma once

// What the start-up failure, upgrade recovery and close dialogs need of the desktop: native
// message dialogs without a parent window, the main window's visibility and the end of the
// process. The window implements it over GTK; tests answer dialogs from a script.

#include <functional>
#include <optional>
#include <string>

namespace varnel::shell::dialogs {

enum class DialogKind { Info, Warning, Error };

struct MessageDialog {
  std::string title;
  std::string body;
  DialogKind kind = DialogKind::Info;
  // The accepting button, and the optional second (declining) one.
  std::string accept_label;
  std::optional<std::string> decline_label;
  bool operator==(const MessageDialog&) const = default;
};

// The exit status after the start-up failure and recovery dialogs.
inline constexpr int kDialogExitStatus = 78;

class DialogPort {
 public:
  virtual ~DialogPort() = default;
  // Shows the dialog and returns at once. `answered` runs once, on a dialog thread of its own,
  // when the learner closes it: true for the accepting button, false for the other button or
  // for closing the window.
  virtual void show(MessageDialog dialog, std::function<void(bool accepted)> answered) = 0;
  // Hides or shows the main window, when it exists. Failures are ignored.
  virtual void set_main_window_visible(bool visible) = 0;
  // Asks the shell to end the process with the status; false when the request cannot be
  // delivered.
  virtual bool request_exit(int status) = 0;
  // Runs the shell's clean-up and ends the process with the status at once.
  virtual void exit_now(int status) = 0;
};

// Ends the program with the dialogs' exit status: through the shell when it takes the request,
// directly otherwise.
inline void close_program(DialogPort& port, int status = kDialogExitStatus) {
  if (!port.request_exit(status)) port.exit_now(status);
}

}  // namespace varnel::shell::dialogs
