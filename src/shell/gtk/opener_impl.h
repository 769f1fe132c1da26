/*
 * Declares the GtkWindow form of open_in_browser for other GTK code.
 */
#pragma once
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

namespace shell {

std::optional<std::string> open_in_browser(GtkWindow* parent, std::string_view url);

}  // namespace shell
