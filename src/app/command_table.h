#pragma once
#include <array>
#include <string_view>

#include "ipc/router.h"

namespace app {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kOverlayWindow = "overlay";

// Which windows may call a command. The main window may call every command;
// the camera overlay only what it needs to follow the speaker over the video.
enum class Reach { MainWindow, MainAndOverlay };

struct CommandRight {
  std::string_view name;
  Reach reach;
};

// Every command the interface may send in this version, with its reach.
inline constexpr std::array kCommandTable = {
    // file export and the file system
    CommandRight{"write_text_file", Reach::MainWindow},
    CommandRight{"export_scripts", Reach::MainWindow},
    CommandRight{"dialog:open", Reach::MainWindow},
    CommandRight{"dialog:save", Reach::MainWindow},
    CommandRight{"opener:open_url", Reach::MainWindow},
    // the process, updates and crash reports
    CommandRight{"process:restart", Reach::MainWindow},
    CommandRight{"update:check", Reach::MainWindow},
    CommandRight{"update:install", Reach::MainWindow},
    CommandRight{"update:open_package", Reach::MainWindow},
    CommandRight{"crash_enabled", Reach::MainWindow},
    CommandRight{"crash_set_enabled", Reach::MainWindow},
    CommandRight{"crash_pending", Reach::MainWindow},
    CommandRight{"crash_discard", Reach::MainWindow},
    CommandRight{"crash_record", Reach::MainWindow},
    // the library
    CommandRight{"sql:load", Reach::MainAndOverlay},
    CommandRight{"sql:execute", Reach::MainAndOverlay},
    CommandRight{"sql:select", Reach::MainAndOverlay},
    CommandRight{"sql:batch", Reach::MainAndOverlay},
    // voice-follow
    CommandRight{"voice_available", Reach::MainAndOverlay},
    CommandRight{"voice_devices", Reach::MainAndOverlay},
    CommandRight{"voice_start", Reach::MainAndOverlay},
    CommandRight{"voice_stop", Reach::MainAndOverlay},
    CommandRight{"voice_seek", Reach::MainAndOverlay},
    CommandRight{"voice_set_gate", Reach::MainAndOverlay},
    // the shell: a window acts on itself (see register_window_commands)
    CommandRight{"app:version", Reach::MainAndOverlay},
    CommandRight{"event:emit", Reach::MainAndOverlay},
    CommandRight{"window:show", Reach::MainAndOverlay},
    CommandRight{"window:set_focus", Reach::MainAndOverlay},
    CommandRight{"window:minimize", Reach::MainAndOverlay},
    CommandRight{"window:unminimize", Reach::MainAndOverlay},
    CommandRight{"window:is_minimized", Reach::MainAndOverlay},
    CommandRight{"window:set_fullscreen", Reach::MainAndOverlay},
    CommandRight{"window:is_fullscreen", Reach::MainAndOverlay},
    CommandRight{"window:set_resizable", Reach::MainAndOverlay},
    CommandRight{"window:content_protection_supported", Reach::MainAndOverlay},
    CommandRight{"window:set_content_protected", Reach::MainAndOverlay},
    CommandRight{"window:intercept_close", Reach::MainAndOverlay},
    CommandRight{"window:close", Reach::MainAndOverlay},
    CommandRight{"window:outer_position", Reach::MainAndOverlay},
    CommandRight{"window:outer_size", Reach::MainAndOverlay},
    CommandRight{"window:scale_factor", Reach::MainAndOverlay},
    CommandRight{"window:transparent", Reach::MainAndOverlay},
    CommandRight{"window:set_position", Reach::MainAndOverlay},
    CommandRight{"window:set_size", Reach::MainAndOverlay},
    CommandRight{"window:set_ignore_cursor", Reach::MainAndOverlay},
    CommandRight{"window:start_move_drag", Reach::MainAndOverlay},
    CommandRight{"window:start_resize_drag", Reach::MainAndOverlay},
    CommandRight{"monitor:list", Reach::MainAndOverlay},
    // the overlay is opened from the main window only
    CommandRight{"window:open_overlay", Reach::MainWindow},
    // global hotkeys of the prompter, in either window
    CommandRight{"global_shortcut:register", Reach::MainAndOverlay},
    CommandRight{"global_shortcut:unregister_all", Reach::MainAndOverlay},
};

// May the window labelled `window` call `command`? The main window: any
// command. The overlay: the commands whose reach includes it. Any other
// window: none.
bool may_call(std::string_view window, std::string_view command);

// Lets the router refuse what the calling window may not call.
void enforce_command_table(ipc::Router& router);

}  // namespace app
