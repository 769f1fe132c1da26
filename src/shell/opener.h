#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace shell {

class Window;

// Opens a web address (http, https, mailto) in the user's browser or mail
// program. Any other kind of address is refused: handing arbitrary URIs to
// the desktop could start programs. Answers the failure text, if any.
// Main thread only.
std::optional<std::string> open_in_browser(Window* parent, std::string_view url);

}  // namespace shell
