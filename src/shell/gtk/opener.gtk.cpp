#include "shell/opener.h"

#include "shell/gtk/opener_impl.h"
#include "shell/gtk/window_impl.h"
#include "shell/origin.h"

namespace shell {

std::optional<std::string> open_in_browser(GtkWindow* parent, std::string_view url) {
  if (!opens_in_browser(url))
    return "only http, https and mailto addresses can be opened: " + std::string(url);
  const std::string address(url);
  GError* error = nullptr;
  if (gtk_show_uri_on_window(parent, address.c_str(), GDK_CURRENT_TIME, &error))
    return std::nullopt;
  std::string text = error ? error->message : "unknown failure";
  g_clear_error(&error);
  return text;
}

std::optional<std::string> open_in_browser(Window* parent, std::string_view url) {
  return open_in_browser(parent ? parent->impl().window() : nullptr, url);
}

}  // namespace shell
