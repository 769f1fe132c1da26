#include "app/options.h"

#include <string_view>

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

}  // namespace app
