#pragma once
#include <functional>

#include "app/window_set.h"
#include "ipc/router.h"
#include "shell/bridge.h"
#include "shell/global_shortcuts.h"

// The shell's facilities as commands, "facility:operation". Arguments are the
// keys of the JSON argument object; "null" is the JSON null answer.
//
// app:version      {} -> "1.1.0"
// process:restart  {} -> null, then the program starts again
// dialog:open      {options?: {directory?: flag, multiple?: flag, title?: text,
//                  defaultPath?: text, filters?: [{name: text, extensions: [text]}]}}
//                  -> null when cancelled; a path; a list of paths when `multiple`
// dialog:save      {options?: {defaultPath?: text, title?: text, filters?: [...]}}
//                  -> the chosen path, or null
// opener:open_url  {url: text (http, https or mailto)} -> null
// event:emit       {event: text, payload?: any} -> null; every listening window gets it
//
// Global shortcuts belong to the window that registers them; its closing
// releases them. Each press of one (repeated while the key is held) and its
// one release reach that window as the event "global-shortcut"
// {accelerator, state: "pressed" | "released"}.
// global_shortcut:register        {accelerator: text ("CommandOrControl+Alt+Space",
//                                 "Alt+F9", "CommandOrControl+Shift++")} -> null; fails for
//                                 an unknown key or a combination another program holds
// global_shortcut:unregister_all  {} -> null; releases every one the calling window holds
//
// Window operations act on the window `label` names, by default the calling
// one; a window other than the main one may act on itself only:
// window:show                   {label?} -> null
// window:set_focus              {label?} -> null (raise and focus)
// window:minimize               {label?} -> null
// window:unminimize             {label?} -> null (restore from minimised)
// window:is_minimized           {label?} -> flag
// window:set_fullscreen         {label?, fullscreen: flag} -> null
// window:is_fullscreen          {label?} -> flag
// window:set_resizable          {label?, resizable: flag} -> null
// window:content_protection_supported  {} -> flag (false on Linux)
// window:set_content_protected  {label?, protected: flag} -> null; turning it on fails
//                               where it is not supported
// window:intercept_close        {label?, intercept: flag} -> null; while on, closing the
//                               window only emits "window-close-requested" {label}
// window:close                  {label?} -> null (closes, even when intercepted)
namespace app {

void register_app_commands(ipc::Router& router);
void register_process_commands(ipc::Router& router,
                               std::function<std::optional<std::string>()> restart);
void register_dialog_commands(ipc::Router& router, const WindowSet& windows);
void register_opener_commands(ipc::Router& router, const WindowSet& windows);
void register_window_commands(ipc::Router& router, const WindowSet& windows);
void register_event_commands(ipc::Router& router, shell::Bridge& bridge);
void register_global_shortcut_commands(ipc::Router& router, shell::GlobalShortcuts& shortcuts);

}  // namespace app
