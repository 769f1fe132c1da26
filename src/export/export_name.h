#pragma once
#include <string>
#include <string_view>

namespace file_export {

// Turns a script title into a file name stem that Windows accepts: no
// reserved characters, white space collapsed, at most 100 code points, no
// trailing dots or spaces, never empty ("Untitled"), and device names such
// as CON or lpt1.notes get a "_" in front.
std::string sanitize_export_name(std::string_view title);

// Full Unicode lower-case mapping, used to compare file names without regard
// to case.
std::string lower_case(std::string_view text);

}  // namespace file_export
