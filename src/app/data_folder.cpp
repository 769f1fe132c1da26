/*
 * Finds the per-user data folder and the executable's folder, each with its platform's own call,
 * choosing the branch at compile time.
 */
#include "app/data_folder.h"

#include "app/config.h"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#else
#include <glib.h>
#endif

namespace app {

std::optional<std::filesystem::path> resolve_data_folder() {
#ifdef _WIN32
  PWSTR roaming = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
    folder = std::filesystem::path(roaming) / config::kIdentifier;
  }
  // The known-folder call hands back memory that the caller must free, so the path is copied into
  // `folder` before it is released.
  CoTaskMemFree(roaming);
  return folder;
#else
  const char* base = g_get_user_data_dir();
  // A relative base would make the folder depend on the working directory, so it counts as no
  // folder.
  if (!base || !g_path_is_absolute(base)) return std::nullopt;
  return std::filesystem::path(base) / config::kIdentifier;
#endif
}

std::filesystem::path resource_folder() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // The call returns the number of characters written, so the resize drops the unused tail of the
  // buffer.
  buffer.resize(length);
  return std::filesystem::path(buffer).parent_path();
#else
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // Falls back to the working directory when the link cannot be read.
  return error ? std::filesystem::current_path() : executable.parent_path();
#endif
}

}  // namespace app
