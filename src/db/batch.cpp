#include "db/batch.h"

#include "db/query.h"
#include "db/sqlite.h"

namespace db {
namespace {

Error failure_of(std::size_t index, const Guard& guard, Error error) {
  return Error{"statement " + std::to_string(index) + ": " + guard.explain(std::move(error)).text};
}

// Prepares every statement with transaction statements refused.
Result<std::vector<Statement>> prepare_all(sqlite3* connection, Guard& guard,
                                           const std::vector<BatchStatement>& statements) {
  guard.refuse_transactions(true);
  std::vector<Statement> prepared;
  for (std::size_t index = 0; index < statements.size(); ++index) {
    guard.clear();
    auto statement = prepare_query(connection, statements[index].query, statements[index].values);
    if (!statement.ok()) {
      guard.refuse_transactions(false);
      return failure_of(index, guard, Error{statement.error()});
    }
    prepared.push_back(std::move(statement.value()));
  }
  guard.refuse_transactions(false);
  return prepared;
}

void roll_back(sqlite3* connection) {
  // SQLite may already have rolled back by itself (a full disk, an interrupt).
  if (!sqlite3_get_autocommit(connection)) static_cast<void>(run_script(connection, "ROLLBACK"));
}

}  // namespace

Result<ipc::Json> run_batch(sqlite3* connection, Guard& guard,
                            const std::vector<BatchStatement>& statements) {
  // Its COMMIT would end a transaction someone else began and expects to own.
  if (!sqlite3_get_autocommit(connection)) {
    return Error{"a transaction is already open on this database"};
  }
  auto prepared = prepare_all(connection, guard, statements);
  if (!prepared.ok()) return Error{prepared.error()};

  // IMMEDIATE takes the write lock now, so no statement half-way through
  // finds the database locked by another process.
  if (auto begun = run_script(connection, "BEGIN IMMEDIATE"); !begun.ok()) {
    return Error{"could not begin the batch: " + begun.error()};
  }
  ipc::Json answers = ipc::Json::array();
  for (std::size_t index = 0; index < prepared.value().size(); ++index) {
    guard.clear();
    auto answer = run_to_end(connection, prepared.value()[index].get());
    if (!answer.ok()) {
      const Error error = failure_of(index, guard, Error{answer.error()});
      roll_back(connection);
      return error;
    }
    answers.push_back(std::move(answer.value()));
  }
  if (auto committed = run_script(connection, "COMMIT"); !committed.ok()) {
    roll_back(connection);
    return Error{"could not commit the batch: " + committed.error()};
  }
  return answers;
}

}  // namespace db
