#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/bridge.h"
#include "shell/web_context.h"
#include "shell/webview.h"
#include "shell/window.h"

namespace app {

struct WindowPlan {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string document;  // path inside the application's origin
  bool decorated = true;
  bool keep_above = false;
  bool transparent = false;
  bool visible = true;  // shown at once; otherwise the document shows it
  bool accept_file_drops = true;
};

// The main window of the configuration.
WindowPlan main_window_plan();
// The camera overlay for one script (none: the interface's current script):
// a small borderless strip above every other window, see-through where a
// compositor runs, hidden until its document has placed it.
WindowPlan overlay_window_plan(std::string_view script_id, std::string title);

// How long the overlay may still run after the main window is gone (its
// closing flushes the last changes), before the core destroys it.
inline constexpr std::chrono::milliseconds kOverlayGrace{1500};

// The application's open windows by label, each a window filled by its web
// view. When the last one is gone, `on_all_closed` runs; the main window's
// closing ends the overlay too, after kOverlayGrace, so the process always
// ends. An overlay whose document cannot load is destroyed at once and
// "overlay-closed" emitted, as if it had closed itself. Main thread only.
class WindowSet {
 public:
  WindowSet(shell::WebContext& web, shell::Bridge& bridge, std::function<void()> on_all_closed);

  // Throws std::logic_error when the label is taken.
  shell::Window& open(const WindowPlan& plan);
  shell::Window* find(std::string_view label) const;
  // Runs with the label of each window that is gone, before `on_all_closed`.
  void on_closed(std::function<void(const std::string& label)> callback);

 private:
  struct Open {
    std::unique_ptr<shell::Window> window;
    std::unique_ptr<shell::WebView> view;  // destroyed before its window
  };
  void forget(const std::string& label);

  shell::WebContext& web_;
  shell::Bridge& bridge_;
  std::function<void()> on_all_closed_;
  std::function<void(const std::string&)> on_closed_;
  std::map<std::string, Open, std::less<>> open_;
};

}  // namespace app
