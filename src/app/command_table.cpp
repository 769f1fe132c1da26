#include "app/command_table.h"

#include <algorithm>

namespace app {

bool may_call(std::string_view window, std::string_view command) {
  if (window == kMainWindow) return true;
  if (window != kOverlayWindow) return false;
  const auto right = std::find_if(kCommandTable.begin(), kCommandTable.end(),
                                  [command](const CommandRight& r) { return r.name == command; });
  return right != kCommandTable.end() && right->reach == Reach::MainAndOverlay;
}

void enforce_command_table(ipc::Router& router) {
  router.set_authority([](std::string_view command, const ipc::Caller& caller) {
    return may_call(caller.window, command);
  });
}

}  // namespace app
