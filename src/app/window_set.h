#pragma once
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
};

// The main window of the configuration.
WindowPlan main_window_plan();

// The application's open windows by label, each a window filled by its web
// view. When the last one is gone, `on_all_closed` runs. Main thread only.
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
