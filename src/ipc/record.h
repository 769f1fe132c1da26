#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/args.h"
#include "ipc/json.h"

namespace ipc {

// One record inside a command's arguments, read field by field. Every
// failure is an ArgumentError naming the field by its path from the argument
// object, such as
//   "voice_start: argument 'args.words[3].text' must be a text, got number"
//
// A required field must be present (null is a value, and of the wrong type);
// an optional one may be absent or null, which read the same. A Record refers
// to the arguments it reads: it must not outlive them.
class Record {
 public:
  // The argument object itself (fields have no path prefix).
  static Record of(const Args& args);

  const std::string& path() const { return path_; }
  [[noreturn]] void fail(std::string_view key, std::string_view problem) const;

  // The raw value: present (null included) or nothing.
  const Json* find(std::string_view key) const;
  bool has(std::string_view key) const { return find(key) != nullptr; }
  // Present and not null.
  const Json* find_value(std::string_view key) const;

  std::string text(std::string_view key) const;
  bool flag(std::string_view key) const;
  double number(std::string_view key) const;  // finite
  Record record(std::string_view key) const;
  std::vector<Record> records(std::string_view key) const;     // a list of records
  std::vector<std::string> texts(std::string_view key) const;  // fails as "a list of texts"

  std::optional<std::string> optional_text(std::string_view key) const;
  std::optional<bool> optional_flag(std::string_view key) const;
  Record optional_record(std::string_view key) const;  // absent or null: an empty record
  std::vector<Record> optional_records(std::string_view key) const;  // absent or null: none

  // "must be <expected>, got <type of value>"
  static std::string wrong_type(std::string_view expected, const Json& value);

 private:
  Record(const Args& args, const Json& value, std::string path);
  std::string path_of(std::string_view key) const;
  const Json& require(std::string_view key) const;
  const Json& require(std::string_view key, std::string_view expected,
                      bool (*test)(const Json&)) const;
  std::vector<Record> records_of(std::string_view key, const Json& list) const;

  const Args* args_;
  const Json* value_;
  std::string path_;
};

}  // namespace ipc
