#pragma once
#include <string>
#include <string_view>

namespace file_export {

// Turns a script title into a file name stem that Windows accepts: no
// reserved characters, white space collapsed, at most 100 code points, no
// trailing dots or spaces, never empty ("Untitled"), and device names such
// as CON or lpt1.notes get a "_" in front.
std::string sanitize_export_name(std::string_view title);

// The longest start of `text` that takes at most `max_bytes` in UTF-8, cut
// between two characters as a reader sees them (an accent or an emoji's
// parts stay with their letter), without the dots and spaces a cut may leave
// at its end (Windows drops them from a name).
std::string cut_to_bytes(std::string_view text, std::size_t max_bytes);

// Full Unicode lower-case mapping, used to compare file names without regard
// to case.
std::string lower_case(std::string_view text);

}  // namespace file_export
