/*
 * Wraps GTK's toolkit start, main loop and quitting; a delayed quit is a one-shot GLib timeout
 * that calls gtk_main_quit.
 */
#include "shell/event_loop.h"

#include <gtk/gtk.h>

namespace shell {

bool init_toolkit(int& argc, char**& argv) { return gtk_init_check(&argc, &argv); }

void run_event_loop() { gtk_main(); }

void quit_event_loop() { gtk_main_quit(); }

void quit_event_loop_soon() { quit_event_loop_after(std::chrono::milliseconds(250)); }

void quit_event_loop_after(std::chrono::milliseconds delay) {
  g_timeout_add(
      static_cast<guint>(delay.count()),
      [](gpointer) -> gboolean {
        gtk_main_quit();
        // Removing the source makes the timeout fire only once.
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace shell
