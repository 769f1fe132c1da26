#include <gtk/gtk.h>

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

}  // namespace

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
  if (auto* window = impl_->window()) gtk_window_set_resizable(window, resizable);
}

void Window::set_content_protected(bool) {}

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
