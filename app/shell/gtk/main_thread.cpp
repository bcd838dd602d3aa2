#include "app/shell/gtk/main_thread.hpp"

#include <glib.h>

#include <atomic>

namespace varnel::shell::gtk {
namespace {

std::atomic<bool> accepting{true};

}  // namespace

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

bool main_loop_accepting() { return accepting.load(); }

void end_main_loop() { accepting.store(false); }

void post_to_main(std::function<void()> work) {
  if (on_main_thread()) {
    work();
    return;
  }
  if (!accepting.load()) return;
  // An idle source runs only when the window's loop dispatches it, never on the caller's thread.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace varnel::shell::gtk
