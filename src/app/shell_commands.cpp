#include "app/shell_commands.h"

#include <string>

#include "app/config.h"
#include "shell/dialogs.h"
#include "shell/opener.h"

namespace app {
namespace {

using ipc::Args;
using ipc::Json;
using ipc::Reply;

// Optional fields of a nested record such as dialog:open's `options`; failure
// texts name the field by its path ("options.filters[0].name").
class Fields {
 public:
  Fields(const Args& args, const Json& record, std::string path)
      : args_(args), record_(record), path_(std::move(path)) {}

  const Json* find(std::string_view key) const {
    const auto found = record_.find(std::string(key));
    return found == record_.end() || found->is_null() ? nullptr : &*found;
  }

  bool flag_or(std::string_view key, bool fallback) const {
    const Json* value = find(key);
    if (!value) return fallback;
    if (!value->is_boolean()) fail(key, "a flag", *value);
    return value->get<bool>();
  }

  std::optional<std::string> text(std::string_view key) const {
    const Json* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(key, "a text", *value);
    return value->get<std::string>();
  }

  std::vector<shell::FileFilter> filters(std::string_view key) const {
    std::vector<shell::FileFilter> filters;
    const Json* list = find(key);
    if (!list) return filters;
    if (!list->is_array()) fail(key, "a list", *list);
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string item_path = path_ + std::string(key) + "[" + std::to_string(i) + "]";
      const Json& item = (*list)[i];
      if (!item.is_object())
        args_.fail(item_path, "must be a record, got " + std::string(ipc::json_type_name(item)));
      const Fields fields(args_, item, item_path + ".");
      shell::FileFilter filter{fields.text("name").value_or(""), {}};
      const Json* extensions = fields.find("extensions");
      if (!extensions || !extensions->is_array()) {
        args_.fail(item_path + ".extensions", "must be a list of texts");
      }
      for (const auto& extension : *extensions) {
        if (!extension.is_string())
          args_.fail(item_path + ".extensions", "must be a list of texts");
        filter.extensions.push_back(extension.get<std::string>());
      }
      filters.push_back(std::move(filter));
    }
    return filters;
  }

 private:
  [[noreturn]] void fail(std::string_view key, std::string_view expected, const Json& got) const {
    args_.fail(path_ + std::string(key), "must be " + std::string(expected) + ", got " +
                                             std::string(ipc::json_type_name(got)));
  }

  const Args& args_;
  const Json& record_;
  std::string path_;
};

Fields options_of(const Args& args) {
  static const Json kEmpty = Json::object();
  if (!args.has("options") || args.raw().at("options").is_null())
    return Fields(args, kEmpty, "options.");
  return Fields(args, args.object("options"), "options.");
}

// The window an operation names, by default the one that sent the command.
shell::Window& target(const Args& args, const WindowSet& windows, const shell::Bridge& bridge) {
  const auto label = args.optional_text("label");
  const auto chosen = label ? label : bridge.calling_window();
  if (!chosen) args.fail("label", "is missing and the command does not come from a window");
  shell::Window* window = windows.find(*chosen);
  if (!window) args.fail("label", "names no open window: '" + *chosen + "'");
  return *window;
}

// The calling window, as the parent of a dialog; none when it is gone.
shell::Window* caller(const WindowSet& windows, const shell::Bridge& bridge) {
  const auto label = bridge.calling_window();
  return label ? windows.find(*label) : nullptr;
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
  router.add("app:version", [](const Args&, Reply reply) { reply.ok(config::kVersion); });
}

void register_process_commands(ipc::Router& router,
                               std::function<std::optional<std::string>()> restart) {
  router.add("process:restart", [restart = std::move(restart)](const Args&, Reply reply) {
    if (const auto error = restart()) {
      reply.fail("process:restart: " + *error);
    } else {
      reply.ok();
    }
  });
}

void register_dialog_commands(ipc::Router& router, const WindowSet& windows,
                              const shell::Bridge& bridge) {
  router.add("dialog:open", [&windows, &bridge](const Args& args, Reply reply) {
    const Fields fields = options_of(args);
    shell::OpenDialogOptions options{fields.flag_or("directory", false),
                                     fields.flag_or("multiple", false), fields.filters("filters"),
                                     fields.text("defaultPath"), fields.text("title")};
    const bool multiple = options.multiple;
    shell::show_open_dialog(caller(windows, bridge), options,
                            [reply, multiple](std::vector<std::string> paths) {
                              if (paths.empty()) return reply.ok(nullptr);
                              if (multiple) return reply.ok(paths);
                              reply.ok(paths.front());
                            });
  });
  router.add("dialog:save", [&windows, &bridge](const Args& args, Reply reply) {
    const Fields fields = options_of(args);
    shell::SaveDialogOptions options{fields.text("defaultPath"), fields.filters("filters"),
                                     fields.text("title")};
    shell::show_save_dialog(
        caller(windows, bridge), options,
        [reply](std::optional<std::string> path) { reply.ok(path ? Json(*path) : Json(nullptr)); });
  });
}

void register_opener_commands(ipc::Router& router, const WindowSet& windows,
                              const shell::Bridge& bridge) {
  router.add("opener:open_url", [&windows, &bridge](const Args& args, Reply reply) {
    const auto url = args.text("url");
    if (const auto error = shell::open_in_browser(caller(windows, bridge), url)) {
      return reply.fail("opener:open_url: " + *error);
    }
    reply.ok();
  });
}

void register_window_commands(ipc::Router& router, const WindowSet& windows,
                              const shell::Bridge& bridge) {
  // Each operation: find the window (failing clearly), act, answer.
  const auto add = [&](std::string name, std::function<Json(const Args&, shell::Window&)> act) {
    router.add(std::move(name),
               [&windows, &bridge, act = std::move(act)](const Args& args, Reply reply) {
                 shell::Window& window = target(args, windows, bridge);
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
  act("window:set_content_protected",
      [](const Args& a, shell::Window& w) { w.set_content_protected(a.flag("protected")); });
  act("window:intercept_close",
      [](const Args& a, shell::Window& w) { w.intercept_close(a.flag("intercept")); });
  act("window:close", [](const Args&, shell::Window& w) { w.close(); });
  add("window:is_minimized", [](const Args&, shell::Window& w) { return Json(w.is_minimized()); });
  add("window:is_fullscreen",
      [](const Args&, shell::Window& w) { return Json(w.is_fullscreen()); });
}

void register_event_commands(ipc::Router& router, shell::Bridge& bridge) {
  router.add("event:emit", [&bridge](const Args& args, Reply reply) {
    const auto event = args.text("event");
    if (!valid_event_name(event)) {
      args.fail("event", "must be letters, digits and - _ : / only, got '" + event + "'");
    }
    bridge.emit(event, args.has("payload") ? args.raw().at("payload") : Json(nullptr));
    reply.ok();
  });
}

}  // namespace app
