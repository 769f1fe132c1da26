#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ipc/json.h"

namespace ipc {

// Thrown by Args when an argument is missing or of the wrong type; the router
// turns it into the command's failure text before the handler does anything.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Typed access to one command's argument object. Every failure text names the
// command, the argument and the problem:
//   "export_scripts: argument 'dir' must be a text, got number"
class Args {
 public:
  Args(std::string_view command, const Json& object);

  const Json& raw() const { return object_; }
  bool has(std::string_view key) const;

  std::string text(std::string_view key) const;
  // A text naming a file or folder. A NUL is refused: the system would read
  // the path cut there and touch another file than the one named.
  std::filesystem::path path(std::string_view key) const;
  bool flag(std::string_view key) const;
  double number(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;  // a JSON number with no fraction
  const Json& array(std::string_view key) const;
  const Json& object(std::string_view key) const;

  std::optional<std::string> optional_text(
      std::string_view key) const;  // absent or null -> nullopt

  // For nested records: the same naming, with a path such as "args.words[3].text".
  [[noreturn]] void fail(std::string_view key, std::string_view problem) const;

 private:
  const Json& require(std::string_view key, std::string_view expected,
                      bool (*test)(const Json&)) const;

  std::string command_;
  const Json& object_;
};

// Name of a JSON value's type as it appears in failure texts.
std::string_view json_type_name(const Json& value);

}  // namespace ipc
