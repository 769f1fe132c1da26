#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/args.h"
#include "ipc/json.h"
#include "ipc/reply.h"

namespace ipc {

// Who sent a command: the label of the window whose document sent it. Empty
// for a command from the core itself (tests, tools), which no window's
// rights limit.
struct Caller {
  std::string window;
};

// Maps a command name to its handler. Core commands have plain names
// ("export_scripts"); shell facilities are "facility:operation" ("sql:select").
//
// A handler either answers at once (taking the Reply as const&) or moves its
// own Reply into a worker and answers from there. Argument errors
// (ArgumentError) and any other exception thrown while the handler runs on the
// dispatching thread become the failure text; nothing the handler would have done after the throw
// happens.
//
// A command from a window runs only when the authority allows that window to
// call it; otherwise it fails with "<name> is not allowed in the <window>
// window" and its handler never runs.
class Router {
 public:
  using Handler = std::function<void(const Args& args, Reply reply)>;
  // For the few commands that act on or for the calling window.
  using CallerHandler = std::function<void(const Caller& caller, const Args& args, Reply reply)>;
  using Authority = std::function<bool(std::string_view command, const Caller& caller)>;

  void add(std::string name, Handler handler);
  void add(std::string name, CallerHandler handler);
  bool has(std::string_view name) const;
  // Every registered name, in order.
  std::vector<std::string_view> names() const;

  // Without one, every window may call every command.
  void set_authority(Authority authority);

  // Runs the named command for `caller`. Unknown names fail with
  // "unknown command: <name>", the name cut after 80 characters (marked with "…").
  void dispatch(const Caller& caller, std::string_view name, const Json& args,
                const Reply& reply) const;
  // A command from the core itself.
  void dispatch(std::string_view name, const Json& args, const Reply& reply) const;

 private:
  std::map<std::string, CallerHandler, std::less<>> handlers_;
  Authority authority_;
};

}  // namespace ipc
