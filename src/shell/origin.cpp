/*
 * Classifies addresses for the web view: whether each belongs to the application's own origin,
 * opens in a browser or is a blank document, and maps an own-origin address to a relative resource
 * path. Prefix and equality checks ignore ASCII case; resource_path strips query and fragment,
 * percent-decodes, and refuses backslashes, NUL bytes and empty, dot or dot-dot segments.
 */
#include "shell/origin.h"

#include <algorithm>
#include <cctype>

namespace shell {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // std::ranges::equal also compares lengths, so strings of different size never match.
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A truncated escape such as a trailing "%4" fails the whole decode rather than passing
    // through literally.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // E.g. "%2F" gives 2*16+15 = 47, a '/', so encoded slashes become real separators before the
    // segment check.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// The part after "app://localhost", or nothing when the address is elsewhere.
std::optional<std::string_view> after_origin(std::string_view uri) {
  const std::string prefix = std::string(kAppScheme) + "://" + std::string(kAppHost);
  if (!starts_with_ignoring_case(uri, prefix)) return std::nullopt;
  const std::string_view rest = uri.substr(prefix.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') {
    return std::nullopt;  // a port, a longer host name ("localhost.evil"), ...
  }
  return rest;
}

}  // namespace

std::string app_uri(std::string_view path) {
  return std::string(kAppOrigin) + "/" + std::string(path);
}

bool is_app_origin(std::string_view uri) { return after_origin(uri).has_value(); }

std::optional<std::string> resource_path(std::string_view uri) {
  auto rest = after_origin(uri);
  if (!rest) return std::nullopt;
  std::string_view path = *rest;
  // Query and fragment go first, then leading slashes, so the origin followed by "//a?b" yields
  // "a".
  path = path.substr(0, path.find_first_of("?#"));
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  auto decoded = percent_decoded(path);
  if (!decoded) return std::nullopt;
  // The bare origin, or one followed only by slashes, names index.html.
  if (decoded->empty()) return std::string("index.html");
  if (decoded->find('\0') != std::string::npos || decoded->find('\\') != std::string::npos) {
    return std::nullopt;
  }
  std::string_view remaining = *decoded;
  while (true) {
    const auto slash = remaining.find('/');
    const std::string_view segment = remaining.substr(0, slash);
    // Empty segments from a doubled or trailing slash fail too, e.g. "a//b" or "a/", as does any
    // "." or "..".
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    remaining.remove_prefix(slash + 1);
  }
  return decoded;
}

bool opens_in_browser(std::string_view uri) {
  return starts_with_ignoring_case(uri, "http://") || starts_with_ignoring_case(uri, "https://") ||
         starts_with_ignoring_case(uri, "mailto:");
}

bool is_blank_document(std::string_view uri) {
  return equals_ignoring_case(uri, "about:blank") || equals_ignoring_case(uri, "about:srcdoc");
}

}  // namespace shell
