#pragma once
#include "crash/settings.h"
#include "ipc/router.h"

namespace crash {

// Registers the crash-report commands (crash_*; see app/command_table.h).
// `settings` is read at every command (the set-up step may fill it after the
// command table is built), so it must outlive the router.
void register_commands(ipc::Router& router, const Settings& settings);

}  // namespace crash
