#include "shell/event_loop.h"

#include <gtk/gtk.h>

namespace shell {

bool init_toolkit(int& argc, char**& argv) { return gtk_init_check(&argc, &argv); }

void run_event_loop() { gtk_main(); }

void quit_event_loop() { gtk_main_quit(); }

void quit_event_loop_soon() {
  g_timeout_add(
      250,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace shell
