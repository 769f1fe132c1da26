#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace app {

// Command-line options of the executable (after GTK took its own).
//   --ui-dir PATH   serve the interface from a folder instead of the built-in copy
//   --automation    let a WebDriver session (WebKitWebDriver) drive the main window
struct Options {
  std::optional<std::filesystem::path> ui_dir;
  bool automation = false;
};

struct ParsedOptions {
  Options options;
  std::optional<std::string> error;
};

ParsedOptions parse_options(std::span<char* const> arguments);

}  // namespace app
