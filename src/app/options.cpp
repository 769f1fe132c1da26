#include "app/options.h"

#include <string_view>

#include "app/config.h"

namespace app {

ParsedOptions parse_options(std::span<char* const> arguments) {
  ParsedOptions parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--automation") {
      parsed.options.automation = true;
    } else if (argument == "--ui-dir") {
      if (i + 1 == arguments.size()) {
        parsed.error = "--ui-dir needs a folder";
        return parsed;
      }
      parsed.options.ui_dir = arguments[++i];
    } else if (argument.starts_with("--ui-dir=")) {
      parsed.options.ui_dir = argument.substr(std::string_view("--ui-dir=").size());
    } else {
      parsed.error = "unknown option: " + std::string(argument);
      return parsed;
    }
  }
  return parsed;
}

std::optional<std::string> terminal_answer(std::span<char* const> arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--version" || argument == "-V")
      return std::string(config::kProductName) + " " + config::kVersion + "\n";
    if (argument == "--help" || argument == "-h")
      return std::string(kUsage) +
             "\n\n"
             "A teleprompter that follows your voice, offline.\n\n"
             "  --ui-dir PATH   serve the interface from a folder instead of the built-in copy\n"
             "  --automation    let a WebDriver session drive the main window\n"
             "  --version, -V   print the version and exit\n"
             "  --help, -h      print this help and exit\n\n"
             "Scripts and settings live in $XDG_DATA_HOME/" +
             config::kIdentifier +
             "\n"
             "(~/.local/share when unset); speech models for more languages go in its\n"
             "models/<language> folder.\n";
  }
  return std::nullopt;
}

}  // namespace app
