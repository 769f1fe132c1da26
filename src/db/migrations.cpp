#include "db/migrations.h"

#include <string_view>

namespace db {
namespace embedded {
extern const std::string_view kMigration0001Init;  // generated at build time
}

std::vector<Migration> library_migrations() {
  return {{1, "init", std::string(embedded::kMigration0001Init)}};
}

}  // namespace db
