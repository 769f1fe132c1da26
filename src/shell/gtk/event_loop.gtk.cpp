#include <gtk/gtk.h>

#include "shell/event_loop.h"

namespace shell {

bool init_toolkit(int& argc, char**& argv) { return gtk_init_check(&argc, &argv); }

void run_event_loop() { gtk_main(); }

void quit_event_loop() { gtk_main_quit(); }

}  // namespace shell
