/*
 * Builds the text a terminate handler reports. It takes the in-flight exception from
 * std::current_exception, names its type with the ABI demangler, and rethrows it to read what()
 * when it derives from std::exception.
 */
#include "crash/uncaught.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace crash {
namespace {

std::string demangled(const std::type_info* type) {
  if (type == nullptr) return "of unknown type";
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
  // A failed demangle (non-zero status or a null buffer) falls back to the raw mangled name.
  return status == 0 && name ? name.get() : type->name();
}

}  // namespace

std::string describe_uncaught_exception() {
  const auto current = std::current_exception();
  if (!current) return "terminate called without an active exception";
  const auto type = demangled(abi::__cxa_current_exception_type());
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    return "uncaught exception " + type + ":\n" + error.what();
  } catch (...) {
    return "uncaught exception " + type;
  }
}

}  // namespace crash
