#include "shell/gtk/drawing.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <bit>

namespace shell::gtk {

namespace {

// The EGL display WebKit draws through for this GDK display, or none.
EGLDisplay egl_display_of(GdkDisplay* display) {
  if (GDK_IS_X11_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display),
                                 nullptr);
  if (GDK_IS_WAYLAND_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR,
                                 gdk_wayland_display_get_wl_display(display), nullptr);
  return EGL_NO_DISPLAY;
}

bool ask_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return false;
  EGLDisplay egl = egl_display_of(display);
  // Left initialised: the handle is the one the web engine gets for this
  // display, and terminating it could pull it from under the engine.
  if (egl == EGL_NO_DISPLAY || eglInitialize(egl, nullptr, nullptr) != EGL_TRUE) return false;
  const auto query_display = reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(
      eglGetProcAddress("eglQueryDisplayAttribEXT"));
  const auto query_device = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  // The device comes back as an integer attribute.
  EGLAttrib device = 0;
  if (query_display == nullptr || query_device == nullptr ||
      query_display(egl, EGL_DEVICE_EXT, &device) != EGL_TRUE)
    return false;
  const char* extensions = query_device(std::bit_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS);
  return extensions != nullptr && lists_extension(extensions, "EGL_MESA_device_software");
}

}  // namespace

bool display_gl_is_software() {
  static const bool software = ask_display();
  return software;
}

bool lists_extension(std::string_view extensions, std::string_view extension) {
  for (std::size_t start = 0; start < extensions.size();) {
    const std::size_t end = std::min(extensions.find(' ', start), extensions.size());
    if (extensions.substr(start, end - start) == extension) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace shell::gtk
