#pragma once
#include <sqlite3.h>

#include <cstddef>
#include <string_view>

#include "db/result.h"
#include "db/sqlite.h"
#include "ipc/json.h"

namespace db {

// Both run exactly one SQL statement with values[k] bound to the parameter
// $k+1 wherever it appears. A query with a second statement is refused rather
// than half run.

// Answers {"rowsAffected": n, "lastInsertId": id}.
Result<ipc::Json> execute(sqlite3* connection, std::string_view query, const ipc::Json& values);

// Answers the rows as objects keyed by column name: INTEGER and REAL as
// numbers, TEXT as text, NULL as null, BLOB as a list of byte values. Fails
// when two columns share a name (one would hide the other) and when the
// answer grows past kAnswerLimitBytes.
Result<ipc::Json> select(sqlite3* connection, std::string_view query, const ipc::Json& values);

// The most one select may answer, counted as the bridge would send it: a
// query that asks for more fails instead of taking the memory.
inline constexpr std::size_t kAnswerLimitBytes = std::size_t{64} << 20;

// The parts of execute() for callers that prepare first and run later: the
// one statement of `query` with its values bound (texts bound without
// copying, so `values` must outlive the statement), and running a prepared
// statement to its end with execute()'s answer.
Result<Statement> prepare_query(sqlite3* connection, std::string_view query,
                                const ipc::Json& values);
Result<ipc::Json> run_to_end(sqlite3* connection, sqlite3_stmt* statement);

// True for what a parameter can take: null, a flag, a number or a text.
bool bindable(const ipc::Json& value);

}  // namespace db
