#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "ipc/router.h"

namespace app {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kOverlayWindow = "overlay";

// A set of the interface's windows, by label.
class Windows {
 public:
  static constexpr Windows none() { return Windows(0); }
  static constexpr Windows main() { return Windows(kMain); }
  static constexpr Windows overlay() { return Windows(kOverlay); }
  static constexpr Windows main_and_overlay() { return Windows(kMain | kOverlay); }

  constexpr bool contains(std::string_view label) const {
    return (label == kMainWindow && (bits_ & kMain) != 0) ||
           (label == kOverlayWindow && (bits_ & kOverlay) != 0);
  }

 private:
  static constexpr std::uint8_t kMain = 1U << 0U;
  static constexpr std::uint8_t kOverlay = 1U << 1U;
  constexpr explicit Windows(std::uint8_t bits) : bits_(bits) {}
  std::uint8_t bits_;
};

// A command and the windows whose documents may call it.
struct CommandRight {
  std::string_view name;
  Windows callers;
};

// An event and the windows whose documents may emit it (event:emit). The
// core emits its own events directly; no window may pass for it.
struct EventRight {
  std::string_view name;
  Windows emitters;
};

// The bridge's whole surface: every command and every event of this version.
// What is not here, no window may do. The program refuses to start when the
// router's commands differ from this table, and the interface's typed map
// (ui/src/shell/contract.ts) is checked against it by the interface's tests.
// Arguments and answers are described there.
inline constexpr std::array kCommandTable = {
    // file export and the file system
    CommandRight{"write_text_file", Windows::main()},
    CommandRight{"export_scripts", Windows::main()},
    CommandRight{"dialog:open", Windows::main()},
    CommandRight{"dialog:save", Windows::main()},
    CommandRight{"opener:open_url", Windows::main()},
    // the process, updates and crash reports
    CommandRight{"process:restart", Windows::main()},
    CommandRight{"update:check", Windows::main()},
    CommandRight{"update:install", Windows::main()},
    CommandRight{"update:open_package", Windows::main()},
    CommandRight{"crash_enabled", Windows::main()},
    CommandRight{"crash_set_enabled", Windows::main()},
    CommandRight{"crash_pending", Windows::main()},
    CommandRight{"crash_discard", Windows::main()},
    CommandRight{"crash_record", Windows::main()},
    CommandRight{"crash_last_run_abnormal", Windows::main()},
    // text the editor could not save before the program ended
    CommandRight{"unsaved_keep", Windows::main()},
    CommandRight{"unsaved_list", Windows::main()},
    CommandRight{"unsaved_discard", Windows::main()},
    // the library: the main window loads it, the overlay reaches it by name
    CommandRight{"sql:load", Windows::main()},
    CommandRight{"sql:execute", Windows::main_and_overlay()},
    CommandRight{"sql:select", Windows::main_and_overlay()},
    CommandRight{"sql:batch", Windows::main_and_overlay()},
    // voice-follow
    CommandRight{"voice_available", Windows::main_and_overlay()},
    CommandRight{"voice_devices", Windows::main_and_overlay()},
    CommandRight{"voice_start", Windows::main_and_overlay()},
    CommandRight{"voice_stop", Windows::main_and_overlay()},
    CommandRight{"voice_seek", Windows::main_and_overlay()},
    CommandRight{"voice_set_gate", Windows::main_and_overlay()},
    // the shell: a window other than the main one acts on itself only
    // (see register_window_commands)
    CommandRight{"app:version", Windows::main_and_overlay()},
    CommandRight{"event:emit", Windows::main_and_overlay()},
    CommandRight{"window:show", Windows::main_and_overlay()},
    CommandRight{"window:set_focus", Windows::main_and_overlay()},
    CommandRight{"window:minimize", Windows::main_and_overlay()},
    CommandRight{"window:unminimize", Windows::main_and_overlay()},
    CommandRight{"window:is_minimized", Windows::main_and_overlay()},
    CommandRight{"window:set_fullscreen", Windows::main_and_overlay()},
    CommandRight{"window:is_fullscreen", Windows::main_and_overlay()},
    CommandRight{"window:set_resizable", Windows::main_and_overlay()},
    CommandRight{"window:content_protection_supported", Windows::main_and_overlay()},
    CommandRight{"window:set_content_protected", Windows::main_and_overlay()},
    CommandRight{"window:intercept_close", Windows::main_and_overlay()},
    CommandRight{"window:close", Windows::main_and_overlay()},
    CommandRight{"window:outer_position", Windows::main_and_overlay()},
    CommandRight{"window:outer_size", Windows::main_and_overlay()},
    CommandRight{"window:scale_factor", Windows::main_and_overlay()},
    CommandRight{"window:transparent", Windows::main_and_overlay()},
    CommandRight{"window:set_position", Windows::main_and_overlay()},
    CommandRight{"window:set_size", Windows::main_and_overlay()},
    CommandRight{"window:set_ignore_cursor", Windows::main_and_overlay()},
    CommandRight{"window:start_move_drag", Windows::main_and_overlay()},
    CommandRight{"window:start_resize_drag", Windows::main_and_overlay()},
    CommandRight{"monitor:list", Windows::main_and_overlay()},
    CommandRight{"window:open_overlay", Windows::main()},
    // the prompter's global hotkeys, in either window
    CommandRight{"global_shortcut:register", Windows::main_and_overlay()},
    CommandRight{"global_shortcut:unregister_all", Windows::main_and_overlay()},
};

inline constexpr std::array kEventTable = {
    // the core's own: the voice worker, intercepted closes, held hotkeys
    EventRight{"voice-update", Windows::none()},
    EventRight{"voice-level", Windows::none()},
    EventRight{"voice-error", Windows::none()},
    EventRight{"window-close-requested", Windows::none()},
    EventRight{"global-shortcut", Windows::none()},
    // between the interface's windows ("overlay-closed" also from the core,
    // for an overlay that could not start)
    EventRight{"overlay-closed", Windows::overlay()},
    EventRight{"overlay-close-request", Windows::main()},
    EventRight{"script-preset-changed", Windows::main_and_overlay()},
    EventRight{"interface-error", Windows::overlay()},
};

// May the document of the window labelled `window` call `command`?
bool may_call(std::string_view window, std::string_view command);
// May it emit `event`?
bool may_emit(std::string_view window, std::string_view event);

// Fails naming each command the router registers that the table lacks, and
// each the table names that the router lacks.
base::Status check_registered(const ipc::Router& router);

// Lets the router refuse what the calling window may not call.
void enforce_command_table(ipc::Router& router);

}  // namespace app
