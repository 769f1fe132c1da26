/*
 * Registers the handlers behind the shell's commands on the router. Each register_ function adds
 * named lambdas that read their arguments through Args or Record, act on a window, dialog,
 * browser, shortcut set or the bridge, and answer through Reply. Handlers keep references to the
 * WindowSet, Bridge and GlobalShortcuts passed in, so these must outlive the router's use of them.
 * Window operations resolve their window through target(), which confines a window other than the
 * main one to itself.
 */
#include "app/shell_commands.h"

#include <cstdint>
#include <string>

#include "app/command_table.h"
#include "app/config.h"
#include "ipc/record.h"
#include "shell/dialogs.h"
#include "shell/opener.h"

namespace app {
namespace {

using ipc::Args;
using ipc::Caller;
using ipc::Json;
using ipc::Record;
using ipc::Reply;

std::vector<shell::FileFilter> filters_of(const Record& options) {
  std::vector<shell::FileFilter> filters;
  // A missing "filters" list gives no filters, and a filter with no name gets an empty one.
  for (const auto& filter : options.optional_records("filters")) {
    filters.push_back({filter.optional_text("name").value_or(""), filter.texts("extensions")});
  }
  return filters;
}

// The window an operation names, by default the one that sent the command.
// A window other than the main one acts on itself only.
shell::Window& target(const Caller& caller, const Args& args, const WindowSet& windows) {
  const auto label = args.optional_text("label");
  // A command from no window has no caller to default to, so it must name a window.
  if (!label && caller.window.empty()) {
    args.fail("label", "is missing and the command does not come from a window");
  }
  const std::string chosen = label.value_or(caller.window);
  // The main window, or a command from no window, may name any window; any other window may name
  // only itself. For example, the overlay asking for "main" fails, while the main window asking
  // for "overlay" passes.
  if (!caller.window.empty() && caller.window != kMainWindow && chosen != caller.window) {
    args.fail("label", "names another window than the calling " + caller.window + " window");
  }
  // The lookup covers open windows only, so naming a closed overlay fails here with its label.
  shell::Window* window = windows.find(chosen);
  if (!window) args.fail("label", "names no open window: '" + chosen + "'");
  return *window;
}

// A window coordinate or extent in physical pixels: whole, and within what
// any screen could show.
int pixels(const Args& args, std::string_view key, int least) {
  // With kMost at 65536 and set_position passing -65536 as `least`, x and y run from -65536 to
  // 65536, while sizes run from 1 to 65536.
  constexpr std::int64_t kMost = 1 << 16;
  const auto value = args.integer(key);
  if (value < least || value > kMost) {
    args.fail(key, "must be from " + std::to_string(least) + " to " + std::to_string(kMost) +
                       ", got " + std::to_string(value));
  }
  // The range check keeps the value within int before the cast.
  return static_cast<int>(value);
}

Json monitor_record(const shell::Monitor& m) {
  return {{"x", m.x},           {"y", m.y},         {"width", m.width},
          {"height", m.height}, {"scale", m.scale}, {"primary", m.primary}};
}

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  // Accepts only ASCII letters, digits and - _ : /; for example, "voice-update" passes, while "a
  // b" fails, as does an empty name.
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == ':' || c == '/';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void register_app_commands(ipc::Router& router) {
  router.add("app:version", [](const Args&, const Reply& reply) { reply.ok(config::kVersion); });
}

void register_process_commands(ipc::Router& router,
                               std::function<std::optional<std::string>()> restart) {
  router.add("process:restart", [restart = std::move(restart)](const Args&, const Reply& reply) {
    // An error text from the restart becomes the command's failure, prefixed with the command
    // name; no text means success.
    if (const auto error = restart()) {
      reply.fail("process:restart: " + *error);
    } else {
      reply.ok();
    }
  });
}

void register_dialog_commands(ipc::Router& router, const WindowSet& windows,
                              std::optional<std::string> test_folder_answer) {
  router.add("dialog:open", [&windows, test_folder_answer = std::move(test_folder_answer)](
                                const Caller& caller, const Args& args, Reply reply) {
    // A missing "options" gives an empty record, so each field falls back to its default: one
    // file, not a folder, and no filters.
    const Record fields = Record::of(args).optional_record("options");
    shell::OpenDialogOptions options{fields.optional_flag("directory").value_or(false),
                                     fields.optional_flag("multiple").value_or(false),
                                     filters_of(fields), fields.optional_text("defaultPath"),
                                     fields.optional_text("title")};
    const bool multiple = options.multiple;
    // When a test folder answer is set, a folder request answers it at once with no dialog, as a
    // one-item list if "multiple" was asked. File requests still show the dialog.
    if (test_folder_answer && options.directory) {
      if (multiple) return reply.ok(std::vector<std::string>{*test_folder_answer});
      return reply.ok(*test_folder_answer);
    }
    // The dialog answers later, so the reply is moved into its callback; `multiple` is copied in
    // because `options` is handed to the call.
    shell::show_open_dialog(windows.find(caller.window), options,
                            [reply = std::move(reply), multiple](std::vector<std::string> paths) {
                              // No paths answers null in either mode; otherwise "multiple" gets
                              // the whole list and a single request gets the first path.
                              if (paths.empty()) return reply.ok(nullptr);
                              if (multiple) return reply.ok(paths);
                              reply.ok(paths.front());
                            });
  });
  router.add("dialog:save", [&windows](const Caller& caller, const Args& args, Reply reply) {
    const Record fields = Record::of(args).optional_record("options");
    shell::SaveDialogOptions options{fields.optional_text("defaultPath"), filters_of(fields),
                                     fields.optional_text("title")};
    shell::show_save_dialog(windows.find(caller.window), options,
                            [reply = std::move(reply)](std::optional<std::string> path) {
                              // No chosen path answers null.
                              reply.ok(path ? Json(*path) : Json(nullptr));
                            });
  });
}

void register_opener_commands(ipc::Router& router, const WindowSet& windows) {
  router.add("opener:open_url",
             [&windows](const Caller& caller, const Args& args, const Reply& reply) {
               const auto url = args.text("url");
               // An error text from the opener becomes the command's failure; no text means the
               // browser was asked to open the address.
               if (const auto error = shell::open_in_browser(windows.find(caller.window), url)) {
                 return reply.fail("opener:open_url: " + *error);
               }
               reply.ok();
             });
}

void register_window_commands(ipc::Router& router, const WindowSet& windows) {
  // Each operation: find the window (failing clearly), act, answer.
  const auto add = [&](std::string name, std::function<Json(const Args&, shell::Window&)> act) {
    router.add(std::move(name), [&windows, act = std::move(act)](
                                    const Caller& caller, const Args& args, const Reply& reply) {
      shell::Window& window = target(caller, args, windows);
      reply.ok(act(args, window));
    });
  };
  // Operations that change something answer null.
  const auto act = [&](std::string name, std::function<void(const Args&, shell::Window&)> run) {
    add(std::move(name), [run = std::move(run)](const Args& args, shell::Window& window) {
      run(args, window);
      return Json();
    });
  };
  act("window:show", [](const Args&, shell::Window& w) { w.show(); });
  act("window:set_focus", [](const Args&, shell::Window& w) { w.focus(); });
  act("window:minimize", [](const Args&, shell::Window& w) { w.minimize(); });
  act("window:unminimize", [](const Args&, shell::Window& w) { w.unminimize(); });
  act("window:set_fullscreen",
      [](const Args& a, shell::Window& w) { w.set_fullscreen(a.flag("fullscreen")); });
  act("window:set_resizable",
      [](const Args& a, shell::Window& w) { w.set_resizable(a.flag("resizable")); });
  act("window:intercept_close",
      [](const Args& a, shell::Window& w) { w.intercept_close(a.flag("intercept")); });
  act("window:close", [](const Args&, shell::Window& w) { w.close(); });
  add("window:is_minimized", [](const Args&, shell::Window& w) { return Json(w.is_minimized()); });
  add("window:is_fullscreen",
      [](const Args&, shell::Window& w) { return Json(w.is_fullscreen()); });
  act("window:set_position", [](const Args& a, shell::Window& w) {
    // Negative positions are allowed, down to -(1 << 16).
    w.set_position({pixels(a, "x", -(1 << 16)), pixels(a, "y", -(1 << 16))});
  });
  act("window:set_size", [](const Args& a, shell::Window& w) {
    w.set_size({pixels(a, "width", 1), pixels(a, "height", 1)});
  });
  act("window:set_ignore_cursor",
      [](const Args& a, shell::Window& w) { w.set_ignore_cursor(a.flag("ignore")); });
  add("window:outer_position", [](const Args&, shell::Window& w) {
    const auto at = w.outer_position();
    return Json{{"x", at.x}, {"y", at.y}};
  });
  add("window:outer_size", [](const Args&, shell::Window& w) {
    const auto size = w.outer_size();
    return Json{{"width", size.width}, {"height", size.height}};
  });
  add("window:scale_factor", [](const Args&, shell::Window& w) { return Json(w.scale_factor()); });
  add("window:transparent", [](const Args&, shell::Window& w) { return Json(w.transparent()); });
  // Drags answer at once; the window manager then follows the held button.
  const auto drag = [&](std::string name,
                        std::function<base::Status(const Args&, shell::Window&)> start) {
    // Unlike `add`, a drag returns a Status, so a drag that could not start is answered as a
    // failure rather than as null.
    router.add(std::move(name), [&windows, start = std::move(start)](
                                    const Caller& caller, const Args& args, const Reply& reply) {
      const auto started = start(args, target(caller, args, windows));
      if (!started.ok()) return reply.fail(started.error());
      reply.ok();
    });
  };
  drag("window:start_move_drag", [](const Args&, shell::Window& w) { return w.start_move_drag(); });
  drag("window:start_resize_drag", [](const Args& a, shell::Window& w) {
    // An edge name that edge_named does not recognise fails with the accepted names before any
    // drag starts.
    const auto edge = shell::edge_named(a.text("edge"));
    if (!edge) {
      a.fail("edge",
             "must be North, NorthEast, East, SouthEast, South, SouthWest, West or NorthWest");
    }
    return w.start_resize_drag(*edge);
  });
  // Listing monitors acts on no window, so it skips target() and any label check;
  // content_protection_supported below does the same.
  router.add("monitor:list", [](const Args&, const Reply& reply) {
    Json monitors = Json::array();
    for (const auto& monitor : shell::list_monitors()) monitors.push_back(monitor_record(monitor));
    reply.ok(monitors);
  });
  router.add("window:set_content_protected",
             [&windows](const Caller& caller, const Args& args, const Reply& reply) {
               shell::Window& window = target(caller, args, windows);
               // Answers through a Status like the drags, so a refusal becomes the command's
               // failure.
               const auto done = window.set_content_protected(args.flag("protected"));
               if (!done.ok()) return reply.fail(done.error());
               reply.ok();
             });
  router.add("window:content_protection_supported", [](const Args&, const Reply& reply) {
    reply.ok(shell::Window::content_protection_supported());
  });
}

void register_overlay_commands(ipc::Router& router, WindowSet& windows, shell::Bridge& bridge) {
  // This handler takes no Caller; the table lets only the main window call it.
  router.add("window:open_overlay", [&windows, &bridge](const Args& args, const Reply& reply) {
    const auto script_id = args.optional_text("scriptId").value_or("");
    // An id over 200 characters is refused before any window is looked up or opened.
    if (script_id.size() > 200) args.fail("scriptId", "is longer than 200 characters");
    // Never the main window's title, which names it to the window manager.
    const auto title =
        args.optional_text("title").value_or(std::string(config::kProductName) + " overlay");
    // Only one overlay exists at a time: a second request focuses it and answers "focused" instead
    // of opening another.
    if (shell::Window* open = windows.find(kOverlayWindow)) {
      open->focus();
      return reply.ok("focused");
    }
    if (shell::list_monitors().empty()) {
      // With no monitor the overlay cannot be shown, so the core emits "overlay-closed" itself, as
      // the event table allows, and listeners see the overlay end as if it had closed.
      bridge.emit("overlay-closed", nullptr);
      return reply.fail("window:open_overlay: there is no monitor to show the overlay on");
    }
    windows.open(overlay_window_plan(script_id, title));
    reply.ok("opened");
  });
}

void register_global_shortcut_commands(ipc::Router& router, shell::GlobalShortcuts& shortcuts) {
  // Commands are handled one after another on the main thread, so a
  // registration and a later unregistration always take effect in that order.
  router.add("global_shortcut:register",
             [&shortcuts](const Caller& caller, const Args& args, const Reply& reply) {
               // Registration and removal are both keyed by the calling window's label.
               const auto done = shortcuts.add(caller.window, args.text("accelerator"));
               if (!done.ok()) return reply.fail("global_shortcut:register: " + done.error());
               reply.ok();
             });
  router.add("global_shortcut:unregister_all",
             [&shortcuts](const Caller& caller, const Args&, const Reply& reply) {
               shortcuts.remove_all(caller.window);
               reply.ok();
             });
}

void register_event_commands(ipc::Router& router, shell::Bridge& bridge) {
  router.add("event:emit", [&bridge](const Caller& caller, const Args& args, const Reply& reply) {
    const auto event = args.text("event");
    // The name's form is checked before the table, so a malformed name fails as a bad argument and
    // not as a refusal.
    if (!valid_event_name(event)) {
      args.fail("event", "must be letters, digits and - _ : / only, got '" + event + "'");
    }
    // A command from no window skips the table. From a window, the event's row must list that
    // window as an emitter: the overlay may emit "overlay-closed" but not "overlay-close-request",
    // and no window may emit the core's own events such as "voice-update".
    if (!caller.window.empty() && !may_emit(caller.window, event)) {
      return reply.fail("event:emit: " + event + " may not be emitted from the " + caller.window +
                        " window");
    }
    // A missing payload is sent as null; a given one is passed on as it came, unchecked.
    bridge.emit(event, args.has("payload") ? args.raw().at("payload") : Json(nullptr));
    reply.ok();
  });
}

}  // namespace app
