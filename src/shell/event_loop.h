#pragma once
#include <chrono>

namespace shell {

// The toolkit on the main thread. init_toolkit() answers false when there is
// no display to open.
bool init_toolkit(int& argc, char**& argv);
void run_event_loop();  // until quit_event_loop()
void quit_event_loop();
// Quits a little later, so answers already handed to the web engine get out.
void quit_event_loop_soon();
// Quits after `delay` unless the loop has ended by then.
void quit_event_loop_after(std::chrono::milliseconds delay);

}  // namespace shell
