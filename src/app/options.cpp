/*
 * Reads the command line in two steps: terminal_answer first looks for --version or --help, then
 * parse_options fills Options and stops at the first error. valued_option takes both "--name
 * VALUE" and "--name=VALUE". automation_permission decides from the build kind and an environment
 * variable whether --automation is accepted.
 */
#include "app/options.h"

#include <string_view>

#include "app/config.h"

namespace app {

namespace {

// An option with a value, given as "--name VALUE" or "--name=VALUE". Answers
// whether `arguments[i]` is that option; moves `i` past a separate value.
bool valued_option(std::span<char* const> arguments, std::size_t& i, std::string_view name,
                   std::string_view what, std::optional<std::string>& value,
                   std::optional<std::string>& error) {
  const std::string_view argument = arguments[i];
  if (argument == name) {
    // A name given as the last argument has no value to take. The error is set, but the option
    // still counts as recognised, so the caller reports the missing value and not an unknown
    // option.
    if (i + 1 == arguments.size()) {
      error = std::string(name) + " needs " + std::string(what);
    } else {
      // The value is consumed here. For example, with ["--ui-dir", "/x"] at i=0, `i` becomes 1 and
      // the caller's ++i moves on to 2.
      value = arguments[++i];
    }
    return true;
  }
  const std::string prefix = std::string(name) + "=";
  // Matching on "name=" keeps "--ui-dirx" from passing as --ui-dir.
  if (!argument.starts_with(prefix)) return false;
  value = std::string(argument.substr(prefix.size()));
  return true;
}

}  // namespace

Automation automation_permission(bool packaged, const char* harness_variable) {
  // Only the exact text "1" counts; an unset, empty or "0" variable does not.
  const bool harness = harness_variable != nullptr && std::string_view(harness_variable) == "1";
  return !packaged || harness ? Automation::allowed : Automation::refused;
}

ParsedOptions parse_options(std::span<char* const> arguments, Automation automation) {
  ParsedOptions parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Declared inside the loop, so a value cannot carry over from an earlier argument.
    std::optional<std::string> ui_dir;
    if (argument == "--automation") {
      if (automation == Automation::refused)
        parsed.error = "--automation is for testing: this copy of the program does not take it";
      // The flag is still set when refused, but the error makes this round return the result.
      parsed.options.automation = true;
    } else if (valued_option(arguments, i, "--ui-dir", "a folder", ui_dir, parsed.error)) {
      if (ui_dir) parsed.options.ui_dir = *ui_dir;
    } else if (!valued_option(arguments, i, "--update-endpoint", "an address",
                              parsed.options.update_endpoint, parsed.error) &&
               !valued_option(arguments, i, "--update-public-key", "a key",
                              parsed.options.update_public_key, parsed.error)) {
      // Reached only when no option recognised the argument; the loop takes no positional operands
      // either.
      parsed.error = "unknown option: " + std::string(argument);
    }
    if (parsed.error) return parsed;
  }
  return parsed;
}

std::optional<std::string> terminal_answer(std::span<char* const> arguments) {
  for (const std::string_view argument : arguments) {
    // The first of the two wins, so "--help --version" prints the help.
    if (argument == "--version" || argument == "-V")
      return std::string(config::kProductName) + " " + config::kVersion + "\n";
    if (argument == "--help" || argument == "-h")
      return std::string(kUsage) +
             "\n\n"
             "A teleprompter that follows your voice, offline.\n\n"
             "  --ui-dir PATH   serve the interface from a folder instead of the built-in copy\n"
             "  --automation    let a WebDriver session drive the main window\n"
             "  --update-endpoint URL, --update-public-key KEY\n"
             "                  check for updates at another release manifest, signed with\n"
             "                  another key (for testing a release)\n"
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
