#include "db/guard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace db {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Pragmas whose setting rewrites the schema's bookkeeping or sends files to
// another folder. Reading them stays allowed.
constexpr std::array<std::string_view, 4> kUnsettablePragmas = {
    "writable_schema", "schema_version", "temp_store_directory", "data_store_directory"};

// Functions that reach native code by pointer or load a library.
constexpr std::array<std::string_view, 2> kRefusedFunctions = {"load_extension", "fts3_tokenizer"};

std::optional<std::string> pragma_refusal(std::string_view name, const char* value) {
  if (!value) return std::nullopt;
  const std::string pragma = lower(name);
  // The interface asks for WAL once after loading; any other journal mode
  // (OFF, MEMORY) would risk the library on a crash.
  if (pragma == "journal_mode") {
    if (lower(value) == "wal") return std::nullopt;
    return "refused: the journal mode can only be set to WAL";
  }
  if (std::find(kUnsettablePragmas.begin(), kUnsettablePragmas.end(), pragma) !=
      kUnsettablePragmas.end()) {
    return "refused: PRAGMA " + pragma + " cannot be set";
  }
  return std::nullopt;
}

}  // namespace

Status Guard::install(sqlite3* connection) {
  int defensive = 0;
  if (sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive) != SQLITE_OK ||
      defensive != 1) {
    return Error{"could not turn on the database's defensive mode"};
  }
  // VACUUM needs an attached slot too, so this also turns plain VACUUM away.
  sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
  if (sqlite3_set_authorizer(connection, &Guard::authorize, this) != SQLITE_OK) {
    return Error{sqlite3_errmsg(connection)};
  }
  return success();
}

Error Guard::explain(Error failure) const {
  return refusal_ ? Error{*refusal_} : std::move(failure);
}

int Guard::authorize(void* guard, int action, const char* first, const char* second, const char*,
                     const char*) {
  auto& self = *static_cast<Guard*>(guard);
  auto refused = self.refusal(action, first, second);
  if (!refused) return SQLITE_OK;
  self.refusal_ = std::move(refused);
  return SQLITE_DENY;
}

std::optional<std::string> Guard::refusal(int action, const char* first, const char* second) const {
  switch (action) {
    // VACUUM (with or without INTO) attaches its target while it runs.
    case SQLITE_ATTACH:
    case SQLITE_DETACH: return "refused: ATTACH, DETACH and VACUUM are not allowed";
    case SQLITE_PRAGMA: return pragma_refusal(first ? first : "", second);
    case SQLITE_FUNCTION: {
      const std::string name = lower(second ? second : "");
      if (std::find(kRefusedFunctions.begin(), kRefusedFunctions.end(), name) ==
          kRefusedFunctions.end()) {
        return std::nullopt;
      }
      return "refused: the function " + name + " is not allowed";
    }
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      if (!refuse_transactions_) return std::nullopt;
      return "refused: a batch is one transaction itself, so it may not hold BEGIN, COMMIT, "
             "END, ROLLBACK, SAVEPOINT or RELEASE";
    default: return std::nullopt;
  }
}

}  // namespace db
