#pragma once
#include "crash/settings.h"

namespace crash {

// Installs the crash hook once, in the set-up step, in front of the handlers
// already in place: uncaught C++ exceptions (std::terminate) and the fatal
// signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on any thread (on
// Windows: the unhandled-exception filter, and SIGABRT for abort()). When the
// user has opted in it writes one report of the kind "crash" with a stack
// trace, then hands the failure to the previous handler, so the process ends
// as it would have. Later calls do nothing; without a data folder nothing is
// installed, as there is nowhere to write.
void install_hook(const Settings& settings);

}  // namespace crash
