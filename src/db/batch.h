#pragma once
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/guard.h"
#include "db/result.h"
#include "ipc/json.h"

namespace db {

struct BatchStatement {
  std::string query;
  ipc::Json values;  // as for execute(): values[k] binds to $k+1
};

// Runs `statements` in order as one transaction: all of them or none. Answers
// one execute() record per statement. Every statement is prepared before
// anything runs, so a statement that is not one SQL statement, or that would
// begin, end or mark a transaction of its own, fails the batch untouched.
// A failure names the statement by its index in the list:
// "statement 1: UNIQUE constraint failed: tags.name".
Result<ipc::Json> run_batch(sqlite3* connection, Guard& guard,
                            const std::vector<BatchStatement>& statements);

}  // namespace db
