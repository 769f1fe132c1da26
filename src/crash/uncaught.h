#pragma once
#include <string>

namespace crash {

// What the C++ terminate handler reports: the uncaught exception's type
// (demangled) and message, or that terminate ran without one. Both systems'
// compilers share the Itanium C++ ABI, so one reading serves both hooks.
std::string describe_uncaught_exception();

}  // namespace crash
