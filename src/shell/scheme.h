#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/ui_files.h"

namespace shell {

// What the app: scheme answers for one request. Platform-free so the
// platform handler only copies it into the engine's response.
struct SchemeResponse {
  int status = 200;
  std::string mime;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Serves an address of the application's origin from the interface files;
// documents carry the content security policy.
SchemeResponse serve_request(const UiFiles& files, std::string_view uri);

}  // namespace shell
