#include "app/command_table.h"

#include <string>

namespace app {

void register_unavailable(ipc::Router& router) {
  for (const auto name : kInterfaceCommands) {
    if (router.has(name)) continue;
    router.add(std::string(name), [name = std::string(name)](const ipc::Args&, ipc::Reply reply) {
      reply.fail(name + " is not available in this build");
    });
  }
}

}  // namespace app
