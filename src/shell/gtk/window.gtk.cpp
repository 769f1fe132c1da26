#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/window_impl.h"

namespace shell {

namespace {

constexpr int kIconSize = 256;

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& impl = *static_cast<Window::Impl*>(data);
  if (!impl.intercept_close) return FALSE;  // let GTK destroy the window
  impl.notify(WindowEvent::CloseRequested);
  return TRUE;
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& impl = *static_cast<Window::Impl*>(data);
  impl.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  impl.minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& impl = *static_cast<Window::Impl*>(data);
  impl.widget = nullptr;
  impl.notify(WindowEvent::Destroyed);
}

// Without a compositor an RGBA visual would show garbage behind the
// document; the window stays opaque and the interface draws its own panel.
void use_rgba_visual(Window::Impl& impl) {
  GdkScreen* screen = gtk_widget_get_screen(impl.widget);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  if (!rgba || !gdk_screen_is_composited(screen)) return;
  gtk_widget_set_visual(impl.widget, rgba);
  gtk_widget_set_app_paintable(impl.widget, TRUE);
  impl.transparent = true;
}

GdkWindowEdge gdk_edge(Edge edge) {
  switch (edge) {
    case Edge::North: return GDK_WINDOW_EDGE_NORTH;
    case Edge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case Edge::East: return GDK_WINDOW_EDGE_EAST;
    case Edge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case Edge::South: return GDK_WINDOW_EDGE_SOUTH;
    case Edge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case Edge::West: return GDK_WINDOW_EDGE_WEST;
    case Edge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

constexpr const char* kNoButtonHeld = "no mouse button is held in the window";

}  // namespace

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> monitors;
  // A display without monitors (all outputs off) cannot be made under Xvfb;
  // the end-to-end tests stand in for it with this variable.
  if (g_getenv("SP_TEST_NO_MONITORS")) return monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    monitors.push_back({area.x * scale, area.y * scale, area.width * scale, area.height * scale,
                        scale, gdk_monitor_is_primary(monitor) != FALSE});
  }
  return monitors;
}

void Window::Impl::notify(WindowEvent event) {
  if (const auto found = callbacks.find(event); found != callbacks.end() && found->second)
    found->second();
}

Window::Window(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  impl_->widget = widget;
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, options.width, options.height);
  if (options.min_width > 0 || options.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = options.min_width;
    geometry.min_height = options.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window, options.decorated);
  gtk_window_set_keep_above(window, options.keep_above);
  if (options.transparent) use_rgba_visual(*impl_);
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), impl_.get());
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_state), impl_.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), impl_.get());
}

Window::~Window() {
  if (!impl_->widget) return;
  g_signal_handlers_disconnect_by_data(impl_->widget, impl_.get());
  gtk_widget_destroy(impl_->widget);
}

void Window::on(WindowEvent event, std::function<void()> callback) {
  impl_->callbacks[event] = std::move(callback);
}

base::Status Window::set_icon_svg(std::string_view svg) {
  auto* window = impl_->window();
  if (!window) return base::Error{"window is closed"};
  GError* error = nullptr;
  gtk::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("svg", &error));
  if (loader) {
    // Large enough for any icon size the desktop asks for; it scales down.
    gdk_pixbuf_loader_set_size(loader.get(), kIconSize, kIconSize);
    const bool written = gdk_pixbuf_loader_write(
        loader.get(), reinterpret_cast<const guchar*>(svg.data()), svg.size(), &error);
    // A loader must be closed even after a failed write; only the first error is kept.
    gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  }
  if (error) {
    std::string text = error->message;
    g_error_free(error);
    return base::Error{text};
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!pixbuf) return base::Error{"icon drew nothing"};
  gtk_window_set_icon(window, pixbuf);
  return base::success();
}

void Window::show() {
  if (auto* window = impl_->window()) gtk_widget_show_all(GTK_WIDGET(window));
}

void Window::focus() {
  if (auto* window = impl_->window()) gtk_window_present(window);
}

void Window::minimize() {
  if (auto* window = impl_->window()) gtk_window_iconify(window);
}

void Window::unminimize() {
  if (auto* window = impl_->window()) gtk_window_deiconify(window);
}

bool Window::is_minimized() const { return impl_->window() && impl_->minimized; }

void Window::set_fullscreen(bool fullscreen) {
  auto* window = impl_->window();
  if (!window) return;
  if (fullscreen) {
    gtk_window_fullscreen(window);
  } else {
    gtk_window_unfullscreen(window);
  }
}

bool Window::is_fullscreen() const { return impl_->window() && impl_->fullscreen; }

void Window::set_resizable(bool resizable) {
  auto* window = impl_->window();
  if (!window) return;
  if (!resizable) {
    // A window that stops being resizable snaps back to its default size:
    // make the current size the default first, so locking never resizes it.
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    gtk_window_set_default_size(window, width, height);
  }
  gtk_window_set_resizable(window, resizable);
}

bool Window::transparent() const { return impl_->transparent; }

int Window::scale_factor() const {
  return impl_->widget ? gtk_widget_get_scale_factor(impl_->widget) : 1;
}

namespace {

// The window's outer rectangle in logical pixels: the frame extents (with the
// window manager's frame) once mapped, else GTK's own idea of it.
GdkRectangle outer_frame(GtkWidget* widget, GtkWindow* window) {
  GdkRectangle frame{};
  if (GdkWindow* gdk = gtk_widget_get_window(widget); gdk && gtk_widget_get_mapped(widget)) {
    gdk_window_get_frame_extents(gdk, &frame);
    return frame;
  }
  gtk_window_get_position(window, &frame.x, &frame.y);
  gtk_window_get_size(window, &frame.width, &frame.height);
  return frame;
}

}  // namespace

// GDK counts in logical pixels; the interface in physical ones.
Point Window::outer_position() const {
  auto* window = impl_->window();
  if (!window) return {};
  const int scale = scale_factor();
  const GdkRectangle frame = outer_frame(impl_->widget, window);
  return {frame.x * scale, frame.y * scale};
}

Size Window::outer_size() const {
  auto* window = impl_->window();
  if (!window) return {};
  const int scale = scale_factor();
  const GdkRectangle frame = outer_frame(impl_->widget, window);
  return {frame.width * scale, frame.height * scale};
}

void Window::set_position(Point position) {
  auto* window = impl_->window();
  if (!window) return;
  const int scale = scale_factor();
  gtk_window_move(window, position.x / scale, position.y / scale);
}

void Window::set_size(Size size) {
  auto* window = impl_->window();
  if (!window) return;
  const int scale = scale_factor();
  gtk_window_resize(window, std::max(1, size.width / scale), std::max(1, size.height / scale));
}

void Window::set_ignore_cursor(bool ignore) {
  if (!impl_->widget) return;
  // An empty input shape: X delivers the pointer to whatever is beneath.
  cairo_region_t* nothing = ignore ? cairo_region_create() : nullptr;
  gtk_widget_input_shape_combine_region(impl_->widget, nothing);
  if (nothing) cairo_region_destroy(nothing);
}

base::Status Window::start_move_drag() {
  auto* window = impl_->window();
  if (!window || !impl_->press) return base::Error{kNoButtonHeld};
  const auto press = *impl_->press;
  impl_->press.reset();  // the window manager takes the button from here
  gtk_window_begin_move_drag(window, static_cast<gint>(press.button),
                             static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                             press.time);
  return base::success();
}

base::Status Window::start_resize_drag(Edge edge) {
  auto* window = impl_->window();
  if (!window || !impl_->press) return base::Error{kNoButtonHeld};
  const auto press = *impl_->press;
  impl_->press.reset();
  gtk_window_begin_resize_drag(window, gdk_edge(edge), static_cast<gint>(press.button),
                               static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                               press.time);
  return base::success();
}

bool Window::content_protection_supported() { return false; }

base::Status Window::set_content_protected(bool on) {
  if (on) return base::Error{"content protection is not supported on this platform"};
  return base::success();
}

void Window::intercept_close(bool on) { impl_->intercept_close = on; }

void Window::request_close() {
  if (impl_->widget) gtk_window_close(GTK_WINDOW(impl_->widget));
}

void Window::close() {
  GtkWidget* widget = impl_->widget;
  if (!widget) return;
  // Later, not now: the request usually comes from this window's own web view,
  // which must not be destroyed while it delivers the message, and its answer
  // (queued at default priority) should get out first.
  g_idle_add(
      [](gpointer data) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(data));
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(widget));
}

}  // namespace shell
