#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace shell {

struct WindowOptions {
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
};

enum class WindowEvent {
  CloseRequested,  // the user asked to close while closing is intercepted
  Destroyed,  // the window is gone; the owner may drop this object (later, not inside the callback)
};

// A top-level window. Main thread only.
class Window {
 public:
  explicit Window(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void on(WindowEvent event, std::function<void()> callback);

  // The icon the window manager and task switcher show, drawn from SVG text.
  base::Status set_icon_svg(std::string_view svg);

  void show();
  void focus();  // raise and give the keyboard focus
  void minimize();
  void unminimize();
  bool is_minimized() const;
  void set_fullscreen(bool fullscreen);
  bool is_fullscreen() const;
  void set_resizable(bool resizable);
  // Linux (X11, Wayland) has no way to keep a window out of screen captures;
  // the request is accepted and changes nothing there.
  void set_content_protected(bool on);
  // While on, a close request (title bar, window manager) only reports
  // WindowEvent::CloseRequested; close() still closes.
  void intercept_close(bool on);
  // Asks to close as the title bar does: with closing intercepted this only
  // reports WindowEvent::CloseRequested.
  void request_close();
  void close();

  // For the platform files.
  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
