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

// The library database's migrations, in order: {1, "init", migrations/0001_init.sql},
// {2, "search index", migrations/0002_search_index.sql} and
// {3, "search index pending", migrations/0003_search_index_pending.sql}.
std::vector<Migration> library_migrations();

}  // namespace db
