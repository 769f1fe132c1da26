#pragma once
#include <string>
#include <vector>

namespace db {

// One forward-only schema step, applied once per database as a unit.
struct Migration {
  int version;
  std::string description;
  std::string sql;
};

// The library database's migrations: {1, "init", migrations/0001_init.sql}.
std::vector<Migration> library_migrations();

}  // namespace db
