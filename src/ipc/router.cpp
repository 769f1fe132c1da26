/*
 * Keeps handlers in a map ordered by name. To dispatch a command, it looks the name up, checks the
 * caller against the optional authority, decodes the arguments into Args and runs the handler
 * inside a try. Plain handlers are wrapped to ignore the caller, so both kinds share one map. Any
 * failure before or during the handler's run on this thread reaches the caller through reply.fail.
 */
#include "ipc/router.h"

#include <stdexcept>

namespace ipc {
namespace {

// A name is echoed in the failure so the caller sees what it sent, but a
// megabyte of name must not come back as a megabyte of failure text.
constexpr std::size_t kEchoedNameCodePoints = 80;

std::string echoed_name(std::string_view name) {
  std::size_t code_points = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so every other byte starts a code point.
    // The cut falls at the 81st code point, so a 200-character name comes back as its first 80
    // plus "…", never split inside a character.
    const bool starts_code_point = (static_cast<unsigned char>(name[i]) & 0xC0) != 0x80;
    if (starts_code_point && ++code_points > kEchoedNameCodePoints)
      return std::string(name.substr(0, i)) + "\u2026";
  }
  return std::string(name);
}

}  // namespace

void Router::add(std::string name, Handler handler) {
  add(std::move(name),
      CallerHandler([handler = std::move(handler)](const Caller&, const Args& args, Reply reply) {
        handler(args, std::move(reply));
      }));
}

void Router::add(std::string name, CallerHandler handler) {
  // A duplicate name throws rather than replacing the earlier handler.
  if (handlers_.contains(name)) throw std::logic_error("command registered twice: " + name);
  handlers_.emplace(std::move(name), std::move(handler));
}

void Router::set_authority(Authority authority) { authority_ = std::move(authority); }

bool Router::has(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

std::vector<std::string_view> Router::names() const {
  std::vector<std::string_view> names;
  names.reserve(handlers_.size());
  for (const auto& entry : handlers_) names.emplace_back(entry.first);
  return names;
}

void Router::dispatch(std::string_view name, const Json& args, const Reply& reply) const {
  dispatch(Caller{}, name, args, reply);
}

void Router::dispatch(const Caller& caller, std::string_view name, const Json& args,
                      const Reply& reply) const {
  const auto found = handlers_.find(name);
  if (found == handlers_.end()) {
    reply.fail("unknown command: " + echoed_name(name));
    return;
  }
  // Callers with no window, and a router with no authority, skip this check.
  if (!caller.window.empty() && authority_ && !authority_(name, caller)) {
    reply.fail(std::string(name) + " is not allowed in the " + caller.window + " window");
    return;
  }
  try {
    // The Args constructor throws for arguments that are not a record, so that also becomes
    // failure text. Exceptions from work the handler later runs on another thread are not caught
    // here.
    const Args decoded(name, args);
    found->second(caller, decoded, reply);
  } catch (const std::exception& error) {
    reply.fail(error.what());
  }
}

}  // namespace ipc
