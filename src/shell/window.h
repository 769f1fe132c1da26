#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace shell {

struct WindowOptions {
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool decorated = true;    // title bar and frame from the window manager
  bool keep_above = false;  // stays above other windows
  // See-through where a compositor draws the screen (the document's own
  // background shows what is behind); opaque where none runs.
  bool transparent = false;
};

enum class WindowEvent {
  CloseRequested,  // the user asked to close while closing is intercepted
  Destroyed,  // the window is gone; the owner may drop this object (later, not inside the callback)
};

// Positions and sizes of the window system, in physical pixels.
struct Point {
  int x = 0;
  int y = 0;
};
struct Size {
  int width = 0;
  int height = 0;
};

// One monitor: its area in physical pixels and its scale factor (a whole
// number with GTK 3).
struct Monitor {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int scale = 1;
  bool primary = false;
};

// Every monitor of the display, in the window system's order.
std::vector<Monitor> list_monitors();

// A window edge or corner to resize from.
enum class Edge { North, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest };
// "North", "NorthEast", … "NorthWest"; nothing for any other text.
std::optional<Edge> edge_named(std::string_view name);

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

  // Where the window's frame is and how big, in physical pixels, and the
  // scale factor between them and the document's logical pixels.
  Point outer_position() const;
  Size outer_size() const;
  int scale_factor() const;
  // Whether what the document leaves unpainted shows what is behind the
  // window (an RGBA visual under a compositor); otherwise it is opaque.
  bool transparent() const;
  void set_position(Point position);
  void set_size(Size size);
  // While on, the pointer passes through the window to whatever is beneath.
  void set_ignore_cursor(bool ignore);
  // A move or resize by the window manager, following the pointer from the
  // press that is still held in the window. Fails when no button is held.
  base::Status start_move_drag();
  base::Status start_resize_drag(Edge edge);
  // Keeping a window out of screen captures needs the window system's help;
  // X11 and Wayland offer none, so on Linux turning it on fails (and turning
  // it off, which changes nothing, succeeds).
  static bool content_protection_supported();
  base::Status set_content_protected(bool on);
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
