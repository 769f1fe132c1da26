#include "app/shell_commands.h"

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
  for (const auto& filter : options.optional_records("filters")) {
    filters.push_back({filter.optional_text("name").value_or(""), filter.texts("extensions")});
  }
  return filters;
}

// The window an operation names, by default the one that sent the command.
// A window other than the main one acts on itself only.
shell::Window& target(const Caller& caller, const Args& args, const WindowSet& windows) {
  const auto label = args.optional_text("label");
  if (!label && caller.window.empty()) {
    args.fail("label", "is missing and the command does not come from a window");
  }
  const std::string chosen = label.value_or(caller.window);
  if (!caller.window.empty() && caller.window != kMainWindow && chosen != caller.window) {
    args.fail("label", "names another window than the calling " + caller.window + " window");
  }
  shell::Window* window = windows.find(chosen);
  if (!window) args.fail("label", "names no open window: '" + chosen + "'");
  return *window;
}

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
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
    if (const auto error = restart()) {
      reply.fail("process:restart: " + *error);
    } else {
      reply.ok();
    }
  });
}

void register_dialog_commands(ipc::Router& router, const WindowSet& windows) {
  router.add("dialog:open", [&windows](const Caller& caller, const Args& args, Reply reply) {
    const Record fields = Record::of(args).optional_record("options");
    shell::OpenDialogOptions options{fields.optional_flag("directory").value_or(false),
                                     fields.optional_flag("multiple").value_or(false),
                                     filters_of(fields), fields.optional_text("defaultPath"),
                                     fields.optional_text("title")};
    const bool multiple = options.multiple;
    shell::show_open_dialog(windows.find(caller.window), options,
                            [reply = std::move(reply), multiple](std::vector<std::string> paths) {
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
                              reply.ok(path ? Json(*path) : Json(nullptr));
                            });
  });
}

void register_opener_commands(ipc::Router& router, const WindowSet& windows) {
  router.add("opener:open_url",
             [&windows](const Caller& caller, const Args& args, const Reply& reply) {
               const auto url = args.text("url");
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
  router.add("window:set_content_protected",
             [&windows](const Caller& caller, const Args& args, const Reply& reply) {
               shell::Window& window = target(caller, args, windows);
               const auto done = window.set_content_protected(args.flag("protected"));
               if (!done.ok()) return reply.fail(done.error());
               reply.ok();
             });
  router.add("window:content_protection_supported", [](const Args&, const Reply& reply) {
    reply.ok(shell::Window::content_protection_supported());
  });
}

void register_global_shortcut_commands(ipc::Router& router, shell::GlobalShortcuts& shortcuts) {
  // Commands are handled one after another on the main thread, so a
  // registration and a later unregistration always take effect in that order.
  router.add("global_shortcut:register",
             [&shortcuts](const Caller& caller, const Args& args, const Reply& reply) {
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
  router.add("event:emit", [&bridge](const Args& args, const Reply& reply) {
    const auto event = args.text("event");
    if (!valid_event_name(event)) {
      args.fail("event", "must be letters, digits and - _ : / only, got '" + event + "'");
    }
    bridge.emit(event, args.has("payload") ? args.raw().at("payload") : Json(nullptr));
    reply.ok();
  });
}

}  // namespace app
