/*
 * Answers permission questions by a linear search of the constant command and event tables, and
 * ties the command table to the router. check_registered compares the router and the table in both
 * directions, and enforce_command_table installs may_call as the router's authority. A call is
 * then refused unless its command has a row naming the caller's window; an empty window label
 * matches no row's set and is refused too.
 */
#include "app/command_table.h"

#include <algorithm>
#include <string>

namespace app {
namespace {

template <class Table>
auto find_row(const Table& table, std::string_view name) {
  return std::find_if(table.begin(), table.end(),
                      [name](const auto& row) { return row.name == name; });
}

}  // namespace

bool may_call(std::string_view window, std::string_view command) {
  const auto row = find_row(kCommandTable, command);
  return row != kCommandTable.end() && row->callers.contains(window);
}

bool may_emit(std::string_view window, std::string_view event) {
  const auto row = find_row(kEventTable, event);
  return row != kEventTable.end() && row->emitters.contains(window);
}

base::Status check_registered(const ipc::Router& router) {
  std::string differences;
  // Collects every difference instead of stopping at the first, so one start-up failure names them
  // all; an empty string means the two sets match.
  for (const auto& name : router.names()) {
    if (find_row(kCommandTable, name) == kCommandTable.end())
      differences += "; registered but not in the command table: " + std::string(name);
  }
  for (const auto& row : kCommandTable) {
    if (!router.has(row.name))
      differences += "; in the command table but not registered: " + std::string(row.name);
  }
  if (differences.empty()) return base::success();
  return base::Error{"the commands differ from the command table" + differences};
}

void enforce_command_table(ipc::Router& router) {
  router.set_authority([](std::string_view command, const ipc::Caller& caller) {
    return may_call(caller.window, command);
  });
}

}  // namespace app
