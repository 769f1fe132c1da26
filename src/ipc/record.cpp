/*
 * Reads fields from JSON records nested in a command's arguments. It builds dotted and indexed
 * paths, so every failure goes through Args::fail and names the field by its full path. A Record
 * holds pointers to the Args and to its JSON value, plus its own path. record, records and
 * optional_record make child Records that extend that path. Required getters go through the
 * require overloads, which check for a missing field and then the type. Optional getters first ask
 * find_value, so absent and null read alike.
 */
#include "ipc/record.h"

#include <algorithm>
#include <cmath>

namespace ipc {
namespace {

// A function-local static lives as long as the program, so a Record pointing at it never dangles.
const Json& empty_record() {
  static const Json empty = Json::object();
  return empty;
}

bool is_text(const Json& value) { return value.is_string(); }
bool is_flag(const Json& value) { return value.is_boolean(); }
bool is_number(const Json& value) { return value.is_number(); }
bool is_record(const Json& value) { return value.is_object(); }
bool is_list(const Json& value) { return value.is_array(); }

}  // namespace

Record::Record(const Args& args, const Json& value, std::string path)
    : args_(&args), value_(&value), path_(std::move(path)) {}

Record Record::of(const Args& args) {
  // Args refuses anything but an object or null, so this case is the null argument object, where
  // every field reads as missing.
  return Record(args, args.raw().is_object() ? args.raw() : empty_record(), "");
}

std::string Record::wrong_type(std::string_view expected, const Json& value) {
  return "must be " + std::string(expected) + ", got " + std::string(json_type_name(value));
}

std::string Record::path_of(std::string_view key) const {
  // With path "args" and key "words" this gives "args.words"; a top-level Record gives just
  // "words".
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

void Record::fail(std::string_view key, std::string_view problem) const {
  args_->fail(path_of(key), problem);
}

const Json* Record::find(std::string_view key) const {
  const auto found = value_->find(key);
  return found == value_->end() ? nullptr : &*found;
}

const Json* Record::find_value(std::string_view key) const {
  const Json* value = find(key);
  return value && !value->is_null() ? value : nullptr;
}

const Json& Record::require(std::string_view key) const {
  const Json* value = find(key);
  // fail never returns, so a null pointer is never dereferenced below.
  if (!value) fail(key, "is missing");
  return *value;
}

const Json& Record::require(std::string_view key, std::string_view expected,
                            bool (*test)(const Json&)) const {
  const Json& value = require(key);
  if (!test(value)) fail(key, wrong_type(expected, value));
  return value;
}

std::string Record::text(std::string_view key) const {
  return require(key, "a text", is_text).get<std::string>();
}

bool Record::flag(std::string_view key) const {
  return require(key, "a flag", is_flag).get<bool>();
}

double Record::number(std::string_view key) const {
  const Json& value = require(key, "a number", is_number);
  // A value that is not finite is refused even though its type test passed.
  if (!std::isfinite(value.get<double>())) fail(key, "must be a finite number");
  return value.get<double>();
}

Record Record::record(std::string_view key) const {
  return Record(*args_, require(key, "a record", is_record), path_of(key));
}

std::vector<Record> Record::records_of(std::string_view key, const Json& list) const {
  std::vector<Record> items;
  items.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Key "words" and index 3 under path "args" give "args.words[3]". The failure goes straight to
    // Args::fail because the path is already complete, and Record::fail would append the key a
    // second time.
    const std::string path = path_of(key) + "[" + std::to_string(i) + "]";
    if (!list[i].is_object()) args_->fail(path, wrong_type("a record", list[i]));
    items.push_back(Record(*args_, list[i], path));
  }
  return items;
}

std::vector<Record> Record::records(std::string_view key) const {
  return records_of(key, require(key, "a list", is_list));
}

std::vector<std::string> Record::texts(std::string_view key) const {
  const Json* list = find(key);
  const auto all_texts = [](const Json& items) {
    return std::all_of(items.begin(), items.end(),
                       [](const Json& item) { return item.is_string(); });
  };
  // A missing field, a value that is not a list and a list with any non-text item all give the
  // same failure. Since fail never returns, list is non-null when it is read.
  if (!list || !list->is_array() || !all_texts(*list)) fail(key, "must be a list of texts");
  return list->get<std::vector<std::string>>();
}

std::optional<std::string> Record::optional_text(std::string_view key) const {
  if (!find_value(key)) return std::nullopt;
  return text(key);
}

std::optional<bool> Record::optional_flag(std::string_view key) const {
  if (!find_value(key)) return std::nullopt;
  return flag(key);
}

Record Record::optional_record(std::string_view key) const {
  // The empty record keeps the field's path, so a required field "x" read from it fails as "opts.x
  // is missing" rather than as a top-level field.
  if (!find_value(key)) return Record(*args_, empty_record(), path_of(key));
  return record(key);
}

std::vector<Record> Record::optional_records(std::string_view key) const {
  if (!find_value(key)) return {};
  return records(key);
}

}  // namespace ipc
