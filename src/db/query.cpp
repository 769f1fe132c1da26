/*
 * Runs one SQL statement per call for the bridge, binding JSON values as parameters and turning
 * result rows into JSON. prepare_query prepares the first statement, refuses anything after it,
 * then bind hands each $n parameter the value at n-1 through bind_value. execute steps the
 * statement to its end with run_to_end and reports change counts. select steps it row by row,
 * pricing each column with value_cost before column_value copies it, so the answer fails once its
 * estimated JSON size passes kAnswerLimitBytes.
 */
#include "db/query.h"

#include <unicode/utf8.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "db/sqlite.h"

namespace db {
namespace {

using ipc::Json;

// "$3" -> 3; anything else (?, ?3, :name, $0, $x) -> 0.
std::size_t parameter_number(const char* name) {
  if (!name || name[0] != '$') return 0;
  const std::string_view digits(name + 1);
  std::size_t number = 0;
  // The parse must consume every digit: "$3" gives 3, while "$3x" stops early and "$" has no
  // digits, so both give 0. "$0" also parses to 0 and so counts as unnumbered.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return number;
}

int bind_value(sqlite3_stmt* statement, int index, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return sqlite3_bind_null(statement, index);
    case Json::value_t::boolean:
      return sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
    case Json::value_t::number_integer:
      return sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      // Values up to INT64_MAX bind as integers. Larger ones, such as 2^63, have no int64 form and
      // bind as a double, which holds them only approximately.
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(number));
      }
      return sqlite3_bind_double(statement, index, static_cast<double>(number));
    }
    case Json::value_t::number_float:
      return sqlite3_bind_double(statement, index, value.get<double>());
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      // SQLITE_STATIC makes SQLite point at the JSON's own string instead of copying it, which is
      // why bind requires `values` to outlive the run.
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
    }
    // Arrays, objects and other kinds have no SQL form. SQLite never saw this call, so bind writes
    // the error text itself.
    default: return SQLITE_MISMATCH;
  }
}

// Binds values[k] to $k+1. Texts are bound without copying: `values` must
// outlive the statement's run.
Status bind(sqlite3* connection, sqlite3_stmt* statement, const Json& values) {
  // SQLite gives each distinct parameter name one index, so $2 used twice is bound once. Extra
  // values beyond the highest number used are ignored.
  const int count = sqlite3_bind_parameter_count(statement);
  for (int index = 1; index <= count; ++index) {
    const char* name = sqlite3_bind_parameter_name(statement, index);
    const std::string shown = name ? name : "?";
    const std::size_t number = parameter_number(name);
    if (number == 0) return Error{"parameter " + shown + " is not numbered like $1, $2, ..."};
    if (number > values.size()) {
      return Error{"parameter " + shown + " has no value: " + std::to_string(values.size()) +
                   (values.size() == 1 ? " value" : " values") + " given"};
    }
    const int code = bind_value(statement, index, values[number - 1]);
    if (code == SQLITE_MISMATCH) return Error{"parameter " + shown + " cannot take that value"};
    if (code != SQLITE_OK) return last_error(connection);
  }
  return success();
}

// Replaces each ill-formed UTF-8 sequence with U+FFFD: a TEXT value can hold
// any bytes, and the bridge's JSON must be valid UTF-8. SQLite caps a value
// below 2^31 bytes, so ICU's 32-bit offsets suffice.
std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  for (std::int32_t next = 0; next < length;) {
    const std::int32_t start = next;
    UChar32 code_point;
    // U8_NEXT moves `next` past one code point, or past one maximal ill-formed sequence with a
    // negative result, so start..next is the exact span read. Well-formed spans are copied as
    // their original bytes.
    U8_NEXT(data, next, length, code_point);
    if (code_point < 0) {
      out.append("\xEF\xBF\xBD");
    } else {
      out.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(next - start)));
    }
  }
  return out;
}

Json column_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return valid_utf8(std::string_view(
          text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      Json list = Json::array();
      // Each byte becomes a number from 0 to 255, so the blob 0x01FF gives [1,255].
      for (std::size_t i = 0; i < size; ++i) list.push_back(bytes[i]);
      return list;
    }
    default: return nullptr;
  }
}

// What a column's value adds to the answer as JSON text, known before the
// value is copied out of SQLite.
std::size_t value_cost(sqlite3_stmt* statement, int column) {
  // kNumber bounds the text of an int64 or a double. A BLOB byte costs up to three digits plus a
  // comma, and kNull is the length of "null".
  constexpr std::size_t kNumber = 24, kNull = 4, kQuotes = 2, kPerByteInList = 4;
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return kNumber;
    case SQLITE_TEXT:
      return kQuotes + static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    case SQLITE_BLOB:
      return kQuotes +
             kPerByteInList * static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    default: return kNull;
  }
}

// The result's column names, refused when two are the same: rows are records
// keyed by name, so the later column would silently replace the earlier one.
Result<std::vector<std::string>> column_names(sqlite3_stmt* statement) {
  std::vector<std::string> names;
  std::set<std::string, std::less<>> seen;
  for (int column = 0; column < sqlite3_column_count(statement); ++column) {
    const char* name = sqlite3_column_name(statement, column);
    names.emplace_back(name ? name : "");
    if (!seen.insert(names.back()).second) {
      return Error{"the result has more than one column named " + Json(names.back()).dump() +
                   ": give each column its own name with AS"};
    }
  }
  return names;
}

}  // namespace

Result<Statement> prepare_query(sqlite3* connection, std::string_view query, const Json& values) {
  std::size_t used = 0;
  auto first = prepare(connection, query, &used);
  if (!first.ok()) return first;
  if (!first.value()) return Error{"the query holds no SQL statement"};
  // Only white space and comments may follow: a second statement would
  // otherwise be silently skipped.
  for (auto rest = query.substr(used); !rest.empty(); rest = rest.substr(used)) {
    // Each pass prepares what is left. "SELECT 1; -- done" leaves " -- done", which prepares to no
    // statement and consumes itself, ending the loop. "SELECT 1; SELECT 2" yields a statement and
    // is refused, as is trailing text that fails to prepare.
    auto next = prepare(connection, rest, &used);
    if (!next.ok() || next.value()) return Error{"the query holds more than one SQL statement"};
    if (used == 0) break;
  }
  // Binding comes only after the single-statement check, so a second statement is reported before
  // any parameter problem.
  if (auto bound = bind(connection, first.value().get(), values); !bound.ok())
    return Error{bound.error()};
  return first;
}

bool bindable(const Json& value) {
  return value.is_null() || value.is_boolean() || value.is_number() || value.is_string();
}

Result<Json> execute(sqlite3* connection, std::string_view query, const Json& values) {
  auto statement = prepare_query(connection, query, values);
  if (!statement.ok()) return Error{statement.error()};
  return run_to_end(connection, statement.value().get());
}

Result<Json> run_to_end(sqlite3* connection, sqlite3_stmt* statement) {
  // The total counts every change since the connection opened, so a difference across the run
  // shows whether this statement itself changed rows.
  const auto changes_before = sqlite3_total_changes64(connection);
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  if (code != SQLITE_DONE) return last_error(connection);
  // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE, so a
  // statement that changed nothing (SELECT, PRAGMA, DDL) must answer 0 itself.
  const bool changed = sqlite3_total_changes64(connection) != changes_before;
  // Suppose an INSERT of one row runs, then a SELECT. The total does not move during the SELECT,
  // so it answers 0 instead of the INSERT's 1. lastInsertId is the connection's last inserted
  // rowid either way.
  return Json{{"rowsAffected", changed ? sqlite3_changes64(connection) : 0},
              {"lastInsertId", sqlite3_last_insert_rowid(connection)}};
}

Result<Json> select(sqlite3* connection, std::string_view query, const Json& values) {
  auto prepared = prepare_query(connection, query, values);
  if (!prepared.ok()) return Error{prepared.error()};
  sqlite3_stmt* statement = prepared.value().get();
  const auto names = column_names(statement);
  if (!names.ok()) return Error{names.error()};
  const int columns = static_cast<int>(names.value().size());
  Json rows = Json::array();
  std::size_t answer_bytes = 2;
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    Json row = Json::object();
    answer_bytes += 3;  // {},
    for (int column = 0; column < columns; ++column) {
      const std::string& name = names.value()[static_cast<std::size_t>(column)];
      // The 4 covers the name's two quotes, the colon and the comma. With the 2 for [] and the 3
      // per row, one row with a single INTEGER column "id" comes to 2 + 3 + 2 + 4 + 24 = 35.
      answer_bytes += name.size() + 4 + value_cost(statement, column);  // "name":value,
      // The check runs before column_value for each column, so an oversized value fails, even
      // mid-row, without being copied into the JSON.
      if (answer_bytes > kAnswerLimitBytes) {
        return Error{"the answer is larger than " + std::to_string(kAnswerLimitBytes >> 20) +
                     " MiB: ask for fewer rows or smaller values"};
      }
      row[name] = column_value(statement, column);
    }
    rows.push_back(std::move(row));
  }
  if (code != SQLITE_DONE) return last_error(connection);
  return rows;
}

}  // namespace db
