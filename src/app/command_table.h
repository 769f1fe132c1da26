#pragma once
#include <array>
#include <string_view>

#include "ipc/router.h"

namespace app {

// Every command the interface may send in this version: the core's own
// commands and the database facility's operations. A module that is not part
// of this build leaves its names to register_unavailable().
inline constexpr std::array<std::string_view, 17> kInterfaceCommands = {
    "write_text_file", "export_scripts",  // file export
    "crash_enabled",   "crash_set_enabled", "crash_pending",
    "crash_discard",   "crash_record",  // crash reports
    "voice_available", "voice_devices",     "voice_start",
    "voice_stop",      "voice_seek",        "voice_set_gate",  // voice
    "sql:load",        "sql:execute",       "sql:select",
    "sql:batch",  // database
};

// Registers, for each name above that nothing registered, a handler failing
// with "<name> is not available in this build", so the interface gets a clear
// answer instead of "unknown command".
void register_unavailable(ipc::Router& router);

}  // namespace app
