#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace app {

// Values fixed once in the set-up step, before the first command is handled,
// and only read afterwards (so commands read them without locking).
struct ProcessValues {
  std::optional<std::filesystem::path> crashFolder;  // the data folder, when it resolves
  std::string appVersion;
};

}  // namespace app
