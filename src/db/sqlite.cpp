#include "db/sqlite.h"

#include <limits>
#include <string>
#include <system_error>

namespace db {
namespace {
// Long enough that a write from another process (a second instance while it
// hands over, a backup tool) is waited for rather than failed.
constexpr int kBusyTimeoutMs = 5000;
}  // namespace

std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

Error last_error(sqlite3* connection) { return Error{sqlite3_errmsg(connection)}; }

Result<Connection> open_database(const std::filesystem::path& file) {
  // SQLite may be built to read a name starting "file:" as a URI, which can
  // name another file; an absolute path never starts so.
  std::error_code unresolved;
  const auto absolute = std::filesystem::absolute(file, unresolved);
  if (unresolved) return Error{unresolved.message()};
  sqlite3* raw = nullptr;
  const int code = sqlite3_open_v2(utf8_path(absolute).c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection connection(raw);
  if (code != SQLITE_OK) {
    return raw ? last_error(raw) : Error{sqlite3_errstr(code)};
  }
  // Writable or nothing: a library that opens but cannot save would lose
  // every edit made after start-up.
  if (sqlite3_db_readonly(raw, "main") == 1) return Error{"the database file is read-only"};
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  if (auto fk = run_script(raw, "PRAGMA foreign_keys = ON"); !fk.ok()) return Error{fk.error()};
  return connection;
}

Result<Statement> prepare(sqlite3* connection, std::string_view sql, std::size_t* used) {
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return Error{"the query is too long"};
  }
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int code =
      sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  Statement statement(raw);
  if (code != SQLITE_OK) return last_error(connection);
  if (used) *used = static_cast<std::size_t>(tail - sql.data());
  return statement;
}

Status run_script(sqlite3* connection, std::string_view sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(connection, std::string(sql).c_str(), nullptr, nullptr, &message);
  if (code == SQLITE_OK) return success();
  Error error{message ? message : sqlite3_errstr(code)};
  sqlite3_free(message);
  return error;
}

}  // namespace db
