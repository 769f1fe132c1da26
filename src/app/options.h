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
//   --version, -V / --help, -h   see terminal_answer()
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

// Whether --automation may be given: it opens a local port a test driver
// controls the program through, so an installed copy refuses it.
enum class Automation { allowed, refused };

// The environment variable that lets the packaged program take --automation:
// the end-to-end harness sets it to test a package as a user installs it.
inline constexpr const char* kAutomationVariable = "SP_TEST_AUTOMATION";

// A build for tests allows it; a packaged one only under kAutomationVariable.
Automation automation_permission(bool packaged, const char* harness_variable);

ParsedOptions parse_options(std::span<char* const> arguments, Automation automation);

// The one-line usage printed under an option error.
inline constexpr const char* kUsage =
    "usage: stelvane-prompter [--ui-dir PATH] [--automation] [--version] [--help]";

// --version and --help are answered on the terminal before the toolkit starts,
// so they need no display and open no window. The text to print for the first
// of them among `arguments`; nothing when the program should start.
std::optional<std::string> terminal_answer(std::span<char* const> arguments);

}  // namespace app
