#pragma once
#include <sqlite3.h>

#include <string_view>

#include "db/result.h"
#include "ipc/json.h"

namespace db {

// Both run exactly one SQL statement with values[k] bound to the parameter
// $k+1 wherever it appears. A query with a second statement is refused rather
// than half run.

// Answers {"rowsAffected": n, "lastInsertId": id}.
Result<ipc::Json> execute(sqlite3* connection, std::string_view query, const ipc::Json& values);

// Answers the rows as objects keyed by column name: INTEGER and REAL as
// numbers, TEXT as text, NULL as null, BLOB as a list of byte values.
Result<ipc::Json> select(sqlite3* connection, std::string_view query, const ipc::Json& values);

// True for what a parameter can take: null, a flag, a number or a text.
bool bindable(const ipc::Json& value);

}  // namespace db
