#include "app/shell/gtk/dialogs.hpp"

#include <cstdlib>
#include <memory>
#include <thread>

#include "app/foundation/logging.hpp"
#include "app/foundation/thread_name.hpp"
#include "app/shell/gtk/main_thread.hpp"

namespace varnel::shell::gtk {
namespace {

GtkMessageType message_type(dialogs::DialogKind kind) {
  switch (kind) {
    case dialogs::DialogKind::Warning:
      return GTK_MESSAGE_WARNING;
    case dialogs::DialogKind::Error:
      return GTK_MESSAGE_ERROR;
    case dialogs::DialogKind::Info:
    default:
      return GTK_MESSAGE_INFO;
  }
}

struct PendingDialog {
  GApplication* application;
  std::function<void(bool)> answered;
};

// The answer runs on a thread of its own, so that a continuation may wait for blocking work. The
// application is held until the continuation has run: it may still ask for the exit status.
void answer_on_dialog_thread(GApplication* application, std::function<void(bool)> answered, bool accepted) {
  std::thread([application, answered = std::move(answered), accepted] {
    set_current_thread_name("varnel-dialog");
    try {
      answered(accepted);
    } catch (...) {
      logging::report_panic("native dialog answer");
    }
    post_to_main([application] { g_application_release(application); });
  }).detach();
}

}  // namespace

GtkDialogPort::GtkDialogPort(GApplication* application, std::function<GtkWidget*()> main_window)
    : application_(application), main_window_(std::move(main_window)) {}

void GtkDialogPort::show(dialogs::MessageDialog dialog, std::function<void(bool accepted)> answered) {
  GApplication* application = application_;
  post_to_main([application, dialog = std::move(dialog), answered = std::move(answered)]() mutable {
    GtkWidget* widget = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(dialog.kind),
                                               GTK_BUTTONS_NONE, "%s", dialog.title.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s", dialog.body.c_str());
    if (dialog.decline_label) {
      gtk_dialog_add_button(GTK_DIALOG(widget), dialog.decline_label->c_str(), GTK_RESPONSE_REJECT);
    }
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.accept_label.c_str(), GTK_RESPONSE_ACCEPT);
    // Only a dialog with a single button answers Return with it.
    if (!dialog.decline_label) gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
    gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
    // The application must not end while the learner still has to answer.
    g_application_hold(application);
    auto* pending = new PendingDialog{application, std::move(answered)};
    g_signal_connect_data(
        widget, "response",
        G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
          auto* pending = static_cast<PendingDialog*>(data);
          // Destroying the dialog releases `pending`; take what is needed first.
          auto answered = std::move(pending->answered);
          pending->answered = nullptr;
          GApplication* application = pending->application;
          gtk_widget_destroy(GTK_WIDGET(self));
          if (answered) answer_on_dialog_thread(application, std::move(answered), response == GTK_RESPONSE_ACCEPT);
        }),
        pending, +[](gpointer data, GClosure*) { delete static_cast<PendingDialog*>(data); },
        GConnectFlags(0));
    gtk_widget_show_all(widget);
    gtk_window_present(GTK_WINDOW(widget));
  });
}

void GtkDialogPort::set_main_window_visible(bool visible) {
  auto main_window = main_window_;
  post_to_main([main_window, visible] {
    GtkWidget* window = main_window();
    if (!window) return;
    if (visible) {
      gtk_widget_show(window);
    } else {
      gtk_widget_hide(window);
    }
  });
}

bool GtkDialogPort::request_exit(int status) {
  exit_status_.store(status);
  GApplication* application = application_;
  post_to_main([application] { g_application_quit(application); });
  return true;
}

void GtkDialogPort::exit_now(int status) {
  (void)logging::flush(std::chrono::milliseconds(500));
  std::exit(status);
}

std::optional<int> GtkDialogPort::requested_exit() const {
  int status = exit_status_.load();
  if (status < 0) return std::nullopt;
  return status;
}

void GtkFileDialogs::show(platform::FileDialogKind kind, const platform::ExternalFileRequest& request,
                          platform::DialogReply reply) {
  auto shared_reply = std::make_shared<platform::DialogReply>(std::move(reply));
  post_to_main([kind, request, shared_reply] {
    const bool save = kind == platform::FileDialogKind::Save;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        request.title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_select_multiple(files, kind == platform::FileDialogKind::OpenMany);
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
      if (request.default_name) gtk_file_chooser_set_current_name(files, request.default_name->c_str());
    }
    for (const auto& filter : request.filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const auto& extension : filter.extensions) {
        gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
      }
      gtk_file_chooser_add_filter(files, gtk_filter);
    }
    auto* holder = new std::shared_ptr<platform::DialogReply>(shared_reply);
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
          auto& reply = *static_cast<std::shared_ptr<platform::DialogReply>*>(data);
          platform::DialogAnswer answer;
          if (response == GTK_RESPONSE_ACCEPT) {
            std::vector<platform::PickedFile> picked;
            GSList* list = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(self));
            for (GSList* item = list; item; item = item->next) {
              GFile* file = G_FILE(item->data);
              if (char* path = g_file_get_path(file)) {
                picked.emplace_back(std::filesystem::path(path));
                g_free(path);
              } else {
                char* uri = g_file_get_uri(file);
                picked.emplace_back(platform::NonFileReference{uri ? uri : ""});
                g_free(uri);
              }
            }
            g_slist_free_full(list, g_object_unref);
            answer = std::move(picked);
          }
          reply->send(std::move(answer));
          g_object_unref(self);
        }),
        holder, +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<platform::DialogReply>*>(data); },
        GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  });
}

}  // namespace varnel::shell::gtk
