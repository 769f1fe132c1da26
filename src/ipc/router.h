#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "ipc/args.h"
#include "ipc/json.h"
#include "ipc/reply.h"

namespace ipc {

// Maps a command name to its handler. Core commands have plain names
// ("export_scripts"); shell facilities are "facility:operation" ("sql:select").
//
// A handler either answers at once or copies the Reply into a worker and
// answers from there. Argument errors (ArgumentError) and any other exception
// thrown while the handler runs on the dispatching thread become the failure
// text; nothing the handler would have done after the throw happens.
class Router {
 public:
  using Handler = std::function<void(const Args& args, Reply reply)>;

  void add(std::string name, Handler handler);
  bool has(std::string_view name) const;

  // Runs the named command. Unknown names fail with "unknown command: <name>",
  // the name cut after 80 characters (marked with "…").
  void dispatch(std::string_view name, const Json& args, Reply reply) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace ipc
