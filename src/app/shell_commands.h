#pragma once
#include <functional>

#include "app/window_set.h"
#include "ipc/router.h"
#include "shell/bridge.h"

// The shell's facilities as commands, "facility:operation". Arguments are the
// keys of the JSON argument object; "null" is the JSON null answer.
//
//   app:version                {}                                   -> "1.1.0"
//   process:restart            {}                                   -> null, then the program
//   starts again dialog:open                {options?: {directory?: flag, multiple?: flag, title?:
//   text,
//                                          defaultPath?: text, filters?: [{name: text, extensions:
//                                          [text]}]}}
//                                                                   -> null when cancelled; a path;
//                                                                   a list of
//                                                                      paths when `multiple`
//   dialog:save                {options?: {defaultPath?: text, title?: text, filters?: [...]}}
//                                                                   -> the chosen path, or null
//   opener:open_url            {url: text (http, https or mailto)}  -> null
//   event:emit                 {event: text, payload?: any}         -> null; every listening window
//   gets it
//
// Updates (update/updater.h). Network and disk work run off the main thread; failures are
// one text per reason: "update server cannot be reached: <detail>", "update signature does not
// verify", "update is signed with another key", "update is not signed", "update is not newer
// than this version", "no update package for this platform", "install folder is not writable".
//   update:check               {}  -> {available: false}
//                                  | {available: true, version, notes, kind: "portable"|"system"}
//   update:install             {}  -> null, then the new version starts in place of this one
//                                     (portable installs only; run the leave steps first)
//   update:open_package        {}  -> null once the verified system package is open in the
//                                     system's software installer (system installs)
//
// Window operations act on the window `label` names, by default the calling one; a
// window other than the main one may act on itself only:
//   window:show                {label?}                             -> null
//   window:set_focus           {label?}                             -> null (raise and focus)
//   window:minimize            {label?}                             -> null
//   window:unminimize          {label?}                             -> null (restore from
//   minimised) window:is_minimized        {label?}                             -> flag
//   window:set_fullscreen      {label?, fullscreen: flag}           -> null
//   window:is_fullscreen       {label?}                             -> flag
//   window:set_resizable       {label?, resizable: flag}            -> null
//   window:set_content_protected {label?, protected: flag}          -> null (no effect on Linux)
//   window:intercept_close     {label?, intercept: flag}            -> null; while on, closing the
//   window
//                                          only emits "window-close-requested" with payload {label}
//   window:close               {label?}                             -> null (closes, even when
//   intercepted)
namespace app {

void register_app_commands(ipc::Router& router);
void register_process_commands(ipc::Router& router,
                               std::function<std::optional<std::string>()> restart);
void register_dialog_commands(ipc::Router& router, const WindowSet& windows);
void register_opener_commands(ipc::Router& router, const WindowSet& windows);
void register_window_commands(ipc::Router& router, const WindowSet& windows);
void register_event_commands(ipc::Router& router, shell::Bridge& bridge);

}  // namespace app
