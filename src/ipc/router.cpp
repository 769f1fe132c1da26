#include "ipc/router.h"

#include <stdexcept>

namespace ipc {

void Router::add(std::string name, Handler handler) {
  if (handlers_.contains(name)) throw std::logic_error("command registered twice: " + name);
  handlers_.emplace(std::move(name), std::move(handler));
}

bool Router::has(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

void Router::dispatch(std::string_view name, const Json& args, Reply reply) const {
  const auto found = handlers_.find(name);
  if (found == handlers_.end()) {
    reply.fail("unknown command: " + std::string(name));
    return;
  }
  try {
    const Args decoded(name, args);
    found->second(decoded, reply);
  } catch (const std::exception& error) {
    reply.fail(error.what());
  }
}

}  // namespace ipc
