#pragma once

namespace app {

// The whole program: options, toolkit, the application in its start-up
// order, the event loop. Answers the process's exit status.
int run(int argc, char** argv);

}  // namespace app
