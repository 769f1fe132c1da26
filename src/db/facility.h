#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/migrations.h"
#include "db/result.h"
#include "db/sqlite.h"
#include "ipc/blocking_pool.h"
#include "ipc/json.h"
#include "ipc/router.h"

namespace db {

// The shell's database facility: "sql:load", "sql:execute", "sql:select".
//
// A database is named "sqlite:<file>", the file sitting in the data folder.
// Its first load in the process opens it and applies its pending migrations;
// the connection is then kept under that name for every window. All SQLite
// work runs on the facility's own thread, which completes each Reply, so the
// dispatching thread never waits on disk.
class Facility {
 public:
  Facility(std::filesystem::path data_folder,
           std::map<std::string, std::vector<Migration>> migrations_by_database_name);
  ~Facility();  // finishes queued work, joins its thread, then closes connections
  Facility(const Facility&) = delete;
  Facility& operator=(const Facility&) = delete;

  void register_commands(ipc::Router& router);

 private:
  using Work = std::function<Result<ipc::Json>()>;
  using RunQuery = Result<ipc::Json> (*)(sqlite3*, std::string_view, const ipc::Json&);

  void add_query_command(ipc::Router& router, std::string command, RunQuery run);
  void on_database_thread(ipc::Reply reply, Work work);
  Result<ipc::Json> load(const std::string& name, const std::string& file_name);
  sqlite3* connection(const std::string& name) const;

  const std::filesystem::path data_folder_;
  const std::map<std::string, std::vector<Migration>> migrations_;
  std::map<std::string, Connection> connections_;  // touched on the database thread only
  ipc::BlockingPool database_thread_{1};           // last member: stops before connections close
};

}  // namespace db
