/*
 * Applies forward-only schema migrations to an SQLite connection and keeps a bookkeeping table of
 * what was applied. migrate first reads the records outside any transaction; pending_migrations
 * checks them with check_records against the given list and answers the unrecorded ones sorted by
 * version. Only when something is pending does migrate begin an IMMEDIATE transaction, in which
 * migrate_in_transaction looks again under the lock, runs each script and records it with its
 * checksum. The transaction then commits, or rolls back on failure. checksum hashes the SQL text
 * with libsodium's SHA-256 and hex-encodes it.
 */
#include "db/migrator.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include "db/sqlite.h"

namespace db {
namespace {

// One row of the bookkeeping table; success is read as any non-zero integer.
struct Record {
  std::int64_t version;
  std::string checksum;
  bool success;
};

std::string label(const Migration& migration) {
  return "migration " + std::to_string(migration.version) + " (\"" + migration.description + "\")";
}

// Looks the table up in sqlite_master: a row means present, SQLITE_DONE means absent, and any
// other step code is an error.
Result<bool> bookkeeping_exists(sqlite3* connection) {
  auto query =
      prepare(connection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  if (!query.ok()) return Error{query.error()};
  sqlite3_stmt* statement = query.value().get();
  sqlite3_bind_text(statement, 1, kMigrationTable, -1, SQLITE_STATIC);
  const int code = sqlite3_step(statement);
  if (code != SQLITE_ROW && code != SQLITE_DONE) return last_error(connection);
  return code == SQLITE_ROW;
}

Result<std::vector<Record>> read_records(sqlite3* connection) {
  auto exists = bookkeeping_exists(connection);
  if (!exists.ok()) return Error{exists.error()};
  // A database never migrated has no table, which reads as no records, so every given migration is
  // pending.
  if (!exists.value()) return std::vector<Record>{};

  auto query = prepare(connection, std::string("SELECT version, checksum, success FROM ") +
                                       kMigrationTable + " ORDER BY version");
  if (!query.ok()) return Error{query.error()};
  sqlite3_stmt* statement = query.value().get();
  std::vector<Record> records;
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    // A NULL checksum becomes an empty text, which can never equal a computed 64-character
    // checksum.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    records.push_back({sqlite3_column_int64(statement, 0), text ? text : "",
                       sqlite3_column_int(statement, 2) != 0});
  }
  if (code != SQLITE_DONE) return last_error(connection);
  return records;
}

// Refuses a database this program must not touch: one written by a later
// version, one migrated from different SQL, or one left half-done.
Status check_records(const std::vector<Record>& records, const std::vector<Migration>& migrations) {
  for (const auto& record : records) {
    const auto known = std::find_if(migrations.begin(), migrations.end(), [&](const Migration& m) {
      return m.version == record.version;
    });
    // An unknown version fails before anything else, so a load with an empty migration list
    // refuses any database that holds records.
    if (known == migrations.end()) {
      return Error{"it records migration " + std::to_string(record.version) +
                   ", which this program does not have"};
    }
    if (!record.success) return Error{label(*known) + " is recorded as not completed"};
    // The checksum is recomputed from the program's SQL on every load, so editing an already
    // applied migration's text makes every later load fail here.
    if (record.checksum != checksum(known->sql)) {
      return Error{label(*known) + " was applied from a different SQL text (checksum mismatch)"};
    }
  }
  return success();
}

Status record(sqlite3* connection, const Migration& migration) {
  auto insert = prepare(connection, std::string("INSERT INTO ") + kMigrationTable +
                                        " (version, description, checksum, success, installed_on)"
                                        " VALUES (?1, ?2, ?3, 1, ?4)");
  if (!insert.ok()) return Error{insert.error()};
  sqlite3_stmt* statement = insert.value().get();
  // Both sum and the description are bound with SQLITE_STATIC, so SQLite does not copy them; they
  // must stay alive until the step below.
  const std::string sum = checksum(migration.sql);
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  sqlite3_bind_int64(statement, 1, migration.version);
  sqlite3_bind_text(statement, 2, migration.description.data(),
                    static_cast<int>(migration.description.size()), SQLITE_STATIC);
  sqlite3_bind_text(statement, 3, sum.data(), static_cast<int>(sum.size()), SQLITE_STATIC);
  sqlite3_bind_int64(statement, 4, now.count());
  if (sqlite3_step(statement) != SQLITE_DONE) return last_error(connection);
  return success();
}

// The migrations the database has not recorded, in version order, once its
// records are found to be ones this program may touch.
Result<std::vector<const Migration*>> pending_migrations(sqlite3* connection,
                                                         const std::vector<Migration>& migrations) {
  auto records = read_records(connection);
  if (!records.ok()) return Error{records.error()};
  if (auto checked = check_records(records.value(), migrations); !checked.ok()) {
    return Error{checked.error()};
  }
  // The pointers address the caller's vector, which must outlive the returned list.
  std::vector<const Migration*> pending;
  for (const auto& migration : migrations) {
    const bool applied =
        std::any_of(records.value().begin(), records.value().end(),
                    [&](const Record& r) { return r.version == migration.version; });
    if (!applied) pending.push_back(&migration);
  }
  // Sorting by version makes a list given out of order still apply lower versions first: with
  // records {1} and a list {3, 1, 2}, pending becomes [2, 3].
  std::sort(pending.begin(), pending.end(),
            [](const Migration* a, const Migration* b) { return a->version < b->version; });
  return pending;
}

Status migrate_in_transaction(sqlite3* connection, const std::vector<Migration>& migrations) {
  // If another process migrated between migrate's first read and BEGIN IMMEDIATE, this finds
  // nothing pending and the transaction commits unchanged.
  auto found = pending_migrations(connection, migrations);
  if (!found.ok()) return Error{found.error()};
  const std::vector<const Migration*>& pending = found.value();
  if (pending.empty()) return success();

  // Created inside the transaction, so a failed first migration leaves no trace.
  auto created =
      run_script(connection, std::string("CREATE TABLE IF NOT EXISTS ") + kMigrationTable +
                                 " (version INTEGER PRIMARY KEY,"
                                 " description TEXT NOT NULL,"
                                 " checksum TEXT NOT NULL,"
                                 " success INTEGER NOT NULL,"
                                 " installed_on INTEGER NOT NULL)");
  if (!created.ok()) return created;
  for (const Migration* migration : pending) {
    // A failing script stops the loop with earlier scripts still inside the same transaction, so
    // migrate's rollback undoes them all.
    if (auto applied = run_script(connection, migration->sql); !applied.ok()) {
      return Error{label(*migration) + " failed: " + applied.error()};
    }
    if (auto recorded = record(connection, *migration); !recorded.ok()) return recorded;
  }
  return success();
}

}  // namespace

std::string checksum(std::string_view sql) {
  // libsodium asks for sodium_init() before any other call; it is idempotent.
  [[maybe_unused]] static const int initialised = sodium_init();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(sql.data()), sql.size());
  std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  // The buffer holds two characters per digest byte plus the terminating NUL, so the result is 64
  // lowercase hex characters.
  return hex.data();
}

Status migrate(sqlite3* connection, const std::vector<Migration>& migrations) {
  // Nearly every start finds nothing to apply, and finds it by reading: a
  // library another program holds a write lock on still opens.
  auto pending = pending_migrations(connection, migrations);
  if (!pending.ok()) return Error{pending.error()};
  if (pending.value().empty()) return success();
  // IMMEDIATE takes the write lock before reading the bookkeeping, so two
  // processes cannot both decide a migration is pending.
  if (auto begun = run_script(connection, "BEGIN IMMEDIATE"); !begun.ok()) return begun;
  // The COMMIT can itself fail; its error then becomes the outcome and the rollback below runs.
  Status outcome = migrate_in_transaction(connection, migrations);
  if (outcome.ok()) outcome = run_script(connection, "COMMIT");
  // SQLite may already have rolled back by itself (a full disk, say).
  if (!outcome.ok() && !sqlite3_get_autocommit(connection)) {
    static_cast<void>(run_script(connection, "ROLLBACK"));
  }
  return outcome;
}

}  // namespace db
