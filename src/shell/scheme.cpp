/*
 * Serves one app: address as a platform-free response. The address is resolved to a path, read
 * from the interface files and typed with mime_type(). Documents also get the content security
 * policy header.
 */
#include "shell/scheme.h"

#include "shell/content.h"
#include "shell/origin.h"

namespace shell {

SchemeResponse serve_request(const UiFiles& files, std::string_view uri) {
  const auto path = resource_path(uri);
  // An address that resource_path() refuses answers 400, kept apart from a missing file's 404.
  if (!path) return {400, "text/plain", "bad address: " + std::string(uri), {}};
  auto data = files.read(*path);
  if (!data) return {404, "text/plain", "not found: " + *path, {}};
  SchemeResponse response{200, std::string(mime_type(*path)), std::move(*data), {}};
  if (is_document(response.mime)) {
    response.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
  }
  return response;
}

}  // namespace shell
