#pragma once
#include <sqlite3.h>

#include <optional>
#include <string>

#include "db/result.h"

namespace db {

// What SQL sent by the interface may do to a connection. The interface is our
// own code, but a fault there (or script text reaching a query by mistake)
// must not write outside the library or leave a file that no longer loads.
//
// Installed after a connection's migrations ran, so start-up's own statements
// are not limited by it. Used on the database thread only.
class Guard {
 public:
  Guard() = default;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  // Turns on SQLite's defensive mode, allows no attached database and makes
  // this guard the connection's authorizer. The guard must outlive the
  // connection.
  Status install(sqlite3* connection);

  // A batch is one transaction itself, so while this is set the statements
  // being prepared may not begin, end or mark one.
  void refuse_transactions(bool refuse) { refuse_transactions_ = refuse; }

  // Call before each statement: forgets the previous statement's refusal.
  void clear() { refusal_.reset(); }

  // SQLite reports any refusal as "not authorized"; this answers why instead
  // when the failure came from this guard, and `failure` otherwise.
  Error explain(Error failure) const;

 private:
  static int authorize(void* guard, int action, const char* first, const char* second,
                       const char* database, const char* trigger);
  std::optional<std::string> refusal(int action, const char* first, const char* second) const;

  bool refuse_transactions_ = false;
  std::optional<std::string> refusal_;
};

}  // namespace db
