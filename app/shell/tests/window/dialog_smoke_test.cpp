// A real native dialog under the display: shown without a parent, answered by its accepting
// button, with the continuation running off the window's thread and ending the program.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <optional>
#include <thread>

#include "app/shell/gtk/dialogs.hpp"

namespace varnel::shell::gtk {
namespace {

struct Smoke {
  GtkDialogPort* port = nullptr;
  std::optional<bool> answer;
  std::thread::id answered_on;
  std::thread::id window_thread;
  std::string shown_title;
  std::string shown_body;
  bool shown_without_parent = false;
};

GtkWidget* find_dialog(const char* title) {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    const char* name = gtk_window_get_title(window);
    if (GTK_IS_MESSAGE_DIALOG(window) && name && std::string(name) == title && gtk_widget_get_mapped(GTK_WIDGET(window))) {
      found = GTK_WIDGET(window);
    }
  }
  g_list_free(windows);
  return found;
}

// Presses the accepting button once the dialog is on screen.
gboolean press_when_shown(gpointer data) {
  auto* smoke = static_cast<Smoke*>(data);
  GtkWidget* dialog = find_dialog("This library is already open");
  if (!dialog) return G_SOURCE_CONTINUE;
  smoke->shown_title = gtk_window_get_title(GTK_WINDOW(dialog));
  GValue text = G_VALUE_INIT;
  g_value_init(&text, G_TYPE_STRING);
  g_object_get_property(G_OBJECT(dialog), "secondary-text", &text);
  smoke->shown_body = g_value_get_string(&text);
  g_value_unset(&text);
  smoke->shown_without_parent = gtk_window_get_transient_for(GTK_WINDOW(dialog)) == nullptr;
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_button_clicked(GTK_BUTTON(button));
  return G_SOURCE_REMOVE;
}

void on_activate(GtkApplication*, gpointer data) {
  auto* smoke = static_cast<Smoke*>(data);
  dialogs::MessageDialog dialog{"This library is already open", "A body paragraph.", dialogs::DialogKind::Error,
                                "OK", std::nullopt};
  smoke->port->show(dialog, [smoke](bool accepted) {
    smoke->answer = accepted;
    smoke->answered_on = std::this_thread::get_id();
    dialogs::close_program(*smoke->port);
  });
  g_timeout_add(50, press_when_shown, smoke);
}

TEST(NativeDialogTest, ShowsAndAnswersOnADialogThread) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  GtkApplication* application = gtk_application_new("app.varnel.DialogSmokeTest", G_APPLICATION_NON_UNIQUE);
  GtkDialogPort port(G_APPLICATION(application), [] { return static_cast<GtkWidget*>(nullptr); });
  Smoke smoke;
  smoke.port = &port;
  smoke.window_thread = std::this_thread::get_id();
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &smoke);

  char program[] = "varnel_shell_window_tests";
  char* argv[] = {program, nullptr};
  g_application_run(G_APPLICATION(application), 1, argv);
  g_object_unref(application);

  EXPECT_EQ(smoke.shown_title, "This library is already open");
  EXPECT_EQ(smoke.shown_body, "A body paragraph.");
  EXPECT_TRUE(smoke.shown_without_parent);
  EXPECT_EQ(smoke.answer, std::optional<bool>(true));
  EXPECT_NE(smoke.answered_on, smoke.window_thread);
  EXPECT_EQ(port.requested_exit(), std::optional<int>(dialogs::kDialogExitStatus));
}

}  // namespace
}  // namespace varnel::shell::gtk
