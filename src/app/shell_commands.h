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
// window:outer_position         {label?} -> {x, y} of the frame, physical pixels
// window:outer_size             {label?} -> {width, height} of the frame, physical pixels
// window:scale_factor           {label?} -> physical pixels per logical pixel (whole)
// window:transparent            {label?} -> flag: unpainted parts show what is behind
// window:set_position           {label?, x: integer, y: integer} -> null (physical pixels)
// window:set_size               {label?, width: integer, height: integer} -> null
// window:set_ignore_cursor      {label?, ignore: flag} -> null; while on, clicks go through
//                               the window to whatever is beneath
// window:start_move_drag        {label?} -> null; the window manager moves the window
//                               with the mouse button held in it; fails when none is held
// window:start_resize_drag      {label?, edge: "North" | "NorthEast" | "East" | "SouthEast" |
//                               "South" | "SouthWest" | "West" | "NorthWest"} -> null, as above
// monitor:list                  {} -> [{x, y, width, height, scale, primary}], physical pixels
//
// The camera overlay, opened by the main window only:
// window:open_overlay           {scriptId?: text, title?: text (default "Stelvane Prompter
//                               overlay")} -> "opened", or "focused" when
//                               it is open already. Loads the route "#overlay/<id>" in a
//                               hidden window its document places and shows. Fails (and emits
//                               "overlay-closed") when there is no monitor.
namespace app {

void register_app_commands(ipc::Router& router);
void register_process_commands(ipc::Router& router,
                               std::function<std::optional<std::string>()> restart);
void register_dialog_commands(ipc::Router& router, const WindowSet& windows);
void register_opener_commands(ipc::Router& router, const WindowSet& windows);
void register_window_commands(ipc::Router& router, const WindowSet& windows);
void register_event_commands(ipc::Router& router, shell::Bridge& bridge);
void register_overlay_commands(ipc::Router& router, WindowSet& windows, shell::Bridge& bridge);
void register_global_shortcut_commands(ipc::Router& router, shell::GlobalShortcuts& shortcuts);

}  // namespace app
