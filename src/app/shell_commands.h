#pragma once
#include <functional>
#include <optional>
#include <string>

#include "app/window_set.h"
#include "ipc/router.h"
#include "shell/bridge.h"
#include "shell/global_shortcuts.h"

// The shell's facilities as commands, "facility:operation". Which window may
// call each: app/command_table.h; their arguments and answers:
// ui/src/shell/contract.ts.
//
// Window operations act on the window `label` names, by default the calling
// one; a window other than the main one may act on itself only. Global
// shortcuts belong to the window that registers them, and its closing
// releases them; each press (repeated while the key is held) and the one
// release reach that window as "global-shortcut". event:emit sends an event
// the calling window may emit to every listening window.
namespace app {

void register_app_commands(ipc::Router& router);
void register_process_commands(ipc::Router& router,
                               std::function<std::optional<std::string>()> restart);
// GTK's folder chooser takes no typed answer from the keyboard (a typed
// folder is opened, not chosen), so end-to-end tests cannot answer it as they
// answer the others: given `test_folder_answer`, a folder dialog answers with
// it at once instead. The application passes one only under --automation.
void register_dialog_commands(ipc::Router& router, const WindowSet& windows,
                              std::optional<std::string> test_folder_answer = std::nullopt);
void register_opener_commands(ipc::Router& router, const WindowSet& windows);
void register_window_commands(ipc::Router& router, const WindowSet& windows);
void register_event_commands(ipc::Router& router, shell::Bridge& bridge);
void register_overlay_commands(ipc::Router& router, WindowSet& windows, shell::Bridge& bridge);
void register_global_shortcut_commands(ipc::Router& router, shell::GlobalShortcuts& shortcuts);

}  // namespace app
