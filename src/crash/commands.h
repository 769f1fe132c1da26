#pragma once
#include "app/process_values.h"
#include "ipc/router.h"

namespace crash {

// Registers crash_enabled, crash_set_enabled, crash_pending, crash_discard and
// crash_record. `values` is read at every command (the set-up step fills it
// after the command table is built), so it must outlive the router.
void register_commands(ipc::Router& router, const app::ProcessValues& values);

}  // namespace crash
