#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <map>

#include "shell/window.h"

namespace shell {

struct Window::Impl {
  GtkWidget* widget = nullptr;  // owned by GTK; null once destroyed
  bool fullscreen = false;
  bool minimized = false;
  bool intercept_close = false;
  std::map<WindowEvent, std::function<void()>> callbacks;

  GtkWindow* window() const { return widget ? GTK_WINDOW(widget) : nullptr; }
  void notify(WindowEvent event);
};

}  // namespace shell
