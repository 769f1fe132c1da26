/*
 * Resolves the roaming application-data folder and joins the identifier to it.
 */
#include "shell/paths.h"

#include <shlobj.h>
#include <windows.h>

namespace shell {

std::optional<std::filesystem::path> data_folder(std::string_view identifier) {
  PWSTR roaming = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
    folder = std::filesystem::path(roaming) / identifier;
  }
  // Freed on both paths, because SHGetKnownFolderPath's buffer must be released even when the call
  // fails.
  CoTaskMemFree(roaming);
  return folder;
}

}  // namespace shell
