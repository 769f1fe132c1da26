#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace shell {

// The per-user data folder of the application `identifier`:
// $XDG_DATA_HOME/<identifier> on Linux ($HOME/.local/share when the variable
// is unset, empty or relative), the roaming application-data folder joined
// with the identifier on Windows. Nothing when the platform gives no such
// folder. Only resolves; creates nothing.
std::optional<std::filesystem::path> data_folder(std::string_view identifier);

}  // namespace shell
