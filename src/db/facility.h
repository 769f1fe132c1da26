#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/guard.h"
#include "db/migrations.h"
#include "db/result.h"
#include "db/sqlite.h"
#include "ipc/blocking_pool.h"
#include "ipc/json.h"
#include "ipc/router.h"

namespace db {

// The shell's database facility: "sql:load", "sql:execute", "sql:select",
// "sql:batch".
//
// A database is named "sqlite:<file>", the file sitting in the data folder.
// Without a data folder (the system names none) every load fails with
// "no data folder".
// Its first load in the process opens it and applies its pending migrations;
// the connection is then kept under that name for every window, behind a
// Guard. All SQLite work runs on the facility's own thread, which completes
// each Reply, so the dispatching thread never waits on disk.
class Facility {
 public:
  Facility(std::optional<std::filesystem::path> data_folder,
           std::map<std::string, std::vector<Migration>> migrations_by_database_name);
  // Finishes queued work, joins its thread, then closes connections. Work
  // still running kClosingGrace after the destructor began (a query that
  // never ends) is interrupted and later work refused, so closing always ends.
  ~Facility();
  Facility(const Facility&) = delete;
  Facility& operator=(const Facility&) = delete;

  void register_commands(ipc::Router& router);

  static constexpr std::chrono::milliseconds kClosingGrace{2000};
  // How long a statement waits for a write lock another program holds
  // before it fails with "database is locked".
  static constexpr std::chrono::milliseconds kBusyWait{5000};

 private:
  // The guard outlives the connection it authorizes.
  struct Loaded {
    Guard guard;
    Connection connection;
  };

  using Work = std::function<Result<ipc::Json>()>;
  using RunQuery = Result<ipc::Json> (*)(sqlite3*, std::string_view, const ipc::Json&);

  void add_query_command(ipc::Router& router, std::string command, RunQuery run);
  void on_database_thread(ipc::Reply reply, Work work);
  Result<ipc::Json> load(const std::string& name, const std::string& file_name);
  Loaded* loaded(const std::string& name) const;
  bool past_closing_deadline() const;

  const std::optional<std::filesystem::path> data_folder_;
  const std::map<std::string, std::vector<Migration>> migrations_;
  // Touched on the database thread only; a node never moves, so the guard's
  // address given to SQLite stays valid.
  std::map<std::string, std::unique_ptr<Loaded>> databases_;
  // steady_clock nanoseconds after which running work is interrupted; read by
  // SQLite's progress handler while a statement runs.
  std::atomic<std::int64_t> closing_deadline_{std::numeric_limits<std::int64_t>::max()};
  // Last member: stops before connections close. Its writes (every few
  // seconds while a script is typed) yield to the threads that draw the window.
  ipc::BlockingPool database_thread_{1, ipc::BlockingPool::Priority::background};
};

}  // namespace db
