#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

class Window;

// Opens a web address (http, https, mailto) in the user's browser or mail
// program. Any other kind of address is refused: handing arbitrary URIs to
// the desktop could start programs. Answers the failure text, if any, also
// when no browser could be started, so a caller knows the page did not open.
// Main thread only.
std::optional<std::string> open_in_browser(Window* parent, std::string_view url);

// Opens a local file with the program the system names for its type (for a
// downloaded package, the software installer). Answers the failure text,
// also when no program could be started. Main thread only.
std::optional<std::string> open_with_default_program(Window* parent,
                                                     const std::filesystem::path& file);

}  // namespace shell
