/*
 * Opens web addresses and files with the desktop's default handlers through GIO, on the parent
 * window's display when there is one. Each entry returns nothing on success and an error text
 * otherwise; addresses must first pass opens_in_browser, and files are turned into file URIs.
 */
#include "shell/opener.h"

#include "shell/gtk/opener_impl.h"
#include "shell/gtk/window_impl.h"
#include "shell/origin.h"

namespace shell {
namespace {

// Launches the default handler of `uri` and waits for the launch itself (not
// for the program), so a handler that cannot start is a failure here.
std::optional<std::string> launch_default(GtkWindow* parent, const char* uri) {
  // Without a parent the default display is used; with no display at all the launch goes ahead
  // with no launch context.
  GdkDisplay* display =
      parent ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
  GdkAppLaunchContext* context = display ? gdk_display_get_app_launch_context(display) : nullptr;
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(
      uri, context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error);
  // The context is unreferenced whether the launch worked or not.
  if (context) g_object_unref(context);
  if (launched) return std::nullopt;
  std::string text = error ? error->message : "no program opens this address";
  g_clear_error(&error);
  return text;
}

}  // namespace

std::optional<std::string> open_in_browser(GtkWindow* parent, std::string_view url) {
  if (!opens_in_browser(url))
    return "only http, https and mailto addresses can be opened: " + std::string(url);
  return launch_default(parent, std::string(url).c_str());
}

std::optional<std::string> open_in_browser(Window* parent, std::string_view url) {
  return open_in_browser(parent ? parent->impl().window() : nullptr, url);
}

std::optional<std::string> open_with_default_program(Window* parent,
                                                     const std::filesystem::path& file) {
  GError* error = nullptr;
  // A relative path makes g_filename_to_uri fail and set error, so a null uri always comes with a
  // message.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
  if (!uri) {
    std::string text = error->message;
    g_clear_error(&error);
    return text;
  }
  auto result = launch_default(parent ? parent->impl().window() : nullptr, uri);
  g_free(uri);
  return result;
}

}  // namespace shell
