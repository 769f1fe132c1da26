#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace app {

// Command-line options of the executable (after GTK took its own).
//   --ui-dir PATH   serve the interface from a folder instead of the built-in copy
//   --automation    let a WebDriver session (WebKitWebDriver) drive the main window
//   --update-endpoint URL     ask this release manifest instead of the built-in one; a
//                             test setting, so it may also be http://127.0.0.1
//   --update-public-key KEY   verify updates with this key instead of the built-in one
struct Options {
  std::optional<std::filesystem::path> ui_dir;
  bool automation = false;
  std::optional<std::string> update_endpoint;
  std::optional<std::string> update_public_key;
};

struct ParsedOptions {
  Options options;
  std::optional<std::string> error;
};

ParsedOptions parse_options(std::span<char* const> arguments);

}  // namespace app
