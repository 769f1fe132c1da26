#pragma once
#include <filesystem>
#include <optional>

namespace app {

// The per-user data folder: $XDG_DATA_HOME/<identifier> on Linux, the roaming
// application-data folder joined with the identifier on Windows. Nothing when
// the platform gives no such folder. Only resolves; creates nothing.
std::optional<std::filesystem::path> resolve_data_folder();

// The folder the executable sits in; the speech library and models live there.
std::filesystem::path resource_folder();

}  // namespace app
