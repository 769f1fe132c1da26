#include "shell/paths.h"

#include <glib.h>

namespace shell {

std::optional<std::filesystem::path> data_folder(std::string_view identifier) {
  // The base-directory rule: a relative XDG_DATA_HOME is invalid and ignored.
  // (GLib's own lookup would hand it back as it is, and cache it.)
  const char* data_home = g_getenv("XDG_DATA_HOME");
  if (data_home && g_path_is_absolute(data_home)) {
    return std::filesystem::path(data_home) / identifier;
  }
  const char* home = g_get_home_dir();
  if (!home || !g_path_is_absolute(home)) return std::nullopt;
  return std::filesystem::path(home) / ".local" / "share" / identifier;
}

}  // namespace shell
