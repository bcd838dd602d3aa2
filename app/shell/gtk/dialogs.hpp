#pragma once

// The native dialogs: message dialogs without a parent window, answered on a dialog thread of
// their own, and the open and save dialogs through the desktop portal.

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <optional>

#include "app/platform/ports.hpp"
#include "app/shell/dialogs/dialog_port.hpp"

namespace varnel::shell::gtk {

class GtkDialogPort final : public dialogs::DialogPort {
 public:
  // `main_window` gives the main window when it exists (on the window's thread).
  GtkDialogPort(GApplication* application, std::function<GtkWidget*()> main_window);

  void show(dialogs::MessageDialog dialog, std::function<void(bool accepted)> answered) override;
  void set_main_window_visible(bool visible) override;
  bool request_exit(int status) override;
  void exit_now(int status) override;

  // The status asked for by request_exit, once asked.
  std::optional<int> requested_exit() const;

 private:
  GApplication* application_;
  std::function<GtkWidget*()> main_window_;
  std::atomic<int> exit_status_{-1};
};

class GtkFileDialogs final : public platform::FileDialogs {
 public:
  void show(platform::FileDialogKind kind, const platform::ExternalFileRequest& request,
            platform::DialogReply reply) override;
};

}  // namespace varnel::shell::gtk
