/*
 * Checks and converts the named fields of one command's JSON argument object, throwing
 * ArgumentError with a text that names the command, the field and the problem. Each typed getter
 * goes through require, which first reports a missing key and then runs a plain test function on
 * the value, naming the expected kind against json_type_name of what arrived. A null argument
 * object is accepted and reads as one with no fields, because has then answers false for every
 * key.
 */
#include "ipc/args.h"

#include <cmath>
#include <limits>

namespace ipc {

std::string_view json_type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "flag";
    case Json::value_t::string: return "text";
    case Json::value_t::array: return "list";
    case Json::value_t::object: return "record";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    default: return "unknown value";
  }
}

// The object is held by reference, so the caller's Json must outlive this Args.
Args::Args(std::string_view command, const Json& object) : command_(command), object_(object) {
  if (!object_.is_object() && !object_.is_null()) {
    throw ArgumentError(command_ + ": arguments must be a record, got " +
                        std::string(json_type_name(object_)));
  }
}

bool Args::has(std::string_view key) const { return object_.is_object() && object_.contains(key); }

void Args::fail(std::string_view key, std::string_view problem) const {
  throw ArgumentError(command_ + ": argument '" + std::string(key) + "' " + std::string(problem));
}

const Json& Args::require(std::string_view key, std::string_view expected,
                          bool (*test)(const Json&)) const {
  if (!has(key)) fail(key, "is missing");
  const Json& value = object_.at(std::string(key));
  if (!test(value)) {
    fail(key, "must be " + std::string(expected) + ", got " + std::string(json_type_name(value)));
  }
  return value;
}

std::string Args::text(std::string_view key) const {
  // A lambda without captures converts to the plain function pointer that require takes as its
  // test.
  return require(key, "a text", [](const Json& v) { return v.is_string(); }).get<std::string>();
}

std::filesystem::path Args::path(std::string_view key) const {
  auto value = text(key);
  if (value.find('\0') != std::string::npos) fail(key, "must not contain a NUL character");
  return value;
}

bool Args::flag(std::string_view key) const {
  return require(key, "a flag", [](const Json& v) { return v.is_boolean(); }).get<bool>();
}

double Args::number(std::string_view key) const {
  const double value =
      require(key, "a number", [](const Json& v) { return v.is_number(); }).get<double>();
  if (!std::isfinite(value)) fail(key, "must be a finite number");
  return value;
}

std::int64_t Args::integer(std::string_view key) const {
  const Json& value = require(key, "a whole number", [](const Json& v) { return v.is_number(); });
  // Signed values come back as they are. An unsigned value above the int64 maximum, such as
  // 9223372036854775808, is out of range. A float must be finite, have no fraction and be at most
  // 9.007199254740992e15 (2^53) in size, so 3.0 gives 3, while 3.5 and 1e300 both fail.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      fail(key, "is out of range");
    }
    return static_cast<std::int64_t>(u);
  }
  const double d = value.get<double>();
  if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.007199254740992e15) {
    fail(key, "must be a whole number");
  }
  return static_cast<std::int64_t>(d);
}

const Json& Args::array(std::string_view key) const {
  return require(key, "a list", [](const Json& v) { return v.is_array(); });
}

const Json& Args::object(std::string_view key) const {
  return require(key, "a record", [](const Json& v) { return v.is_object(); });
}

std::optional<std::string> Args::optional_text(std::string_view key) const {
  // A null field reads as absent. Any other non-text value still fails through text. has checks
  // the object first, so at is only reached for a key that exists.
  if (!has(key) || object_.at(std::string(key)).is_null()) return std::nullopt;
  return text(key);
}

}  // namespace ipc
