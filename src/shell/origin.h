#pragma once
#include <optional>
#include <string>
#include <string_view>

// The application's own origin. Every window's document is served from it;
// commands are accepted only from it and navigation never leaves it.
namespace shell {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "app://localhost";

// "index.html" -> "app://localhost/index.html"
std::string app_uri(std::string_view path);

// True when the address belongs to the application's origin exactly
// (scheme and host, no port, no user part).
bool is_app_origin(std::string_view uri);

// The file an address of the origin asks for: percent-decoded, without query
// or fragment, "index.html" for the bare origin. Nothing when the address is
// not of the origin or would step outside the served folder.
std::optional<std::string> resource_path(std::string_view uri);

// Addresses the system browser (or mail program) opens instead of the view.
bool opens_in_browser(std::string_view uri);

// about:blank and about:srcdoc: empty frames that carry no content of their own.
bool is_blank_document(std::string_view uri);

}  // namespace shell
