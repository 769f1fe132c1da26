#pragma once
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "db/migrations.h"
#include "db/result.h"

namespace db {

// The table, inside each database, that records its applied migrations.
inline constexpr const char* kMigrationTable = "_migrations";

// Lower-case hex SHA-256 of a migration's SQL text, recorded beside it so a
// changed text is noticed instead of silently trusted.
std::string checksum(std::string_view sql);

// Brings the database up to `migrations` in one transaction: checks what it
// records, applies each migration it lacks in version order and records it.
// On any failure nothing is kept, not even the bookkeeping table.
Status migrate(sqlite3* connection, const std::vector<Migration>& migrations);

}  // namespace db
