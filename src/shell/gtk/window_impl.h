#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <optional>

#include "shell/window.h"

namespace shell {

struct Window::Impl {
  // A mouse button held down in the window's web view, as a system move or
  // resize drag needs it.
  struct Press {
    guint button = 0;
    double x_root = 0;
    double y_root = 0;
    guint32 time = 0;
  };

  GtkWidget* widget = nullptr;  // owned by GTK; null once destroyed
  bool transparent = false;     // an RGBA visual, drawn by a compositor
  std::optional<Press> press;
  bool fullscreen = false;
  bool minimized = false;
  bool intercept_close = false;
  std::map<WindowEvent, std::function<void()>> callbacks;

  GtkWindow* window() const { return widget ? GTK_WINDOW(widget) : nullptr; }
  void notify(WindowEvent event);
};

}  // namespace shell
