#pragma once
#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "db/result.h"

namespace db {

struct CloseConnection {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Opens (creating when missing) the database file for read and write, with
// foreign keys enforced and a busy timeout. SQLite reads the file lazily, so
// a file that is not a database fails only at its first statement.
Result<Connection> open_database(const std::filesystem::path& file);

// Prepares the first statement of `sql`; `used` receives how many bytes of
// it that statement took. The statement is null when `sql` holds only white
// space and comments.
Result<Statement> prepare(sqlite3* connection, std::string_view sql, std::size_t* used = nullptr);

// Runs SQL text of any number of statements that answer no rows.
Status run_script(sqlite3* connection, std::string_view sql);

// A path as UTF-8 text: what SQLite takes for file names on every platform,
// and what failure texts carry.
std::string utf8_path(const std::filesystem::path& path);

// The connection's last error, as SQLite words it.
Error last_error(sqlite3* connection);

}  // namespace db
