/*
 * Lists the library database's three migrations in version order, each pairing a version and
 * description with SQL text embedded at build time.
 */
#include "db/migrations.h"

#include <string_view>

namespace db {
namespace embedded {
// Generated at build time from migrations/*.sql.
extern const std::string_view kMigration0001;
extern const std::string_view kMigration0002;
extern const std::string_view kMigration0003;
}  // namespace embedded

std::vector<Migration> library_migrations() {
  return {{1, "init", std::string(embedded::kMigration0001)},
          {2, "search index", std::string(embedded::kMigration0002)},
          {3, "search index pending", std::string(embedded::kMigration0003)}};
}

}  // namespace db
