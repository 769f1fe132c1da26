/*
 * Parses and orders semantic versions: parse_version splits a text into three numeric parts and
 * pre-release identifiers, compare ranks two parsed versions, and is_newer combines both to decide
 * whether an update is newer. Numeric parts and numeric identifiers may have no leading zero,
 * which lets compare_identifiers order digit strings by length and then by text.
 */
#include "update/version.h"

#include <algorithm>
#include <charconv>

namespace update {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric part: digits only, no leading zero (except "0" itself).
std::optional<std::uint64_t> number(std::string_view text) {
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars fails past the uint64 range, so an overlong number makes the whole version invalid.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool valid_identifier(std::string_view text) {
  if (text.empty()) return false;
  const bool characters = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
  return characters && (!all_digits(text) || number(text).has_value());
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

int compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Equal lengths without leading zeros compare like numbers: "9" comes before "10" by length,
    // "12" before "19" by text.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;  // numeric identifiers rank lower
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // Cutting off the build part before looking for the dash keeps a dash inside it out of the
  // pre-release: "1.2.3+b-5" has no pre-release.
  text = text.substr(0, text.find('+'));
  const auto dash = text.find('-');
  const auto core = split(text.substr(0, dash), '.');
  if (core.size() != 3) return std::nullopt;
  Version version;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  if (dash != std::string_view::npos) {
    for (const auto identifier : split(text.substr(dash + 1), '.')) {
      // An empty identifier, as in "1.2.3-" or "1.2.3-a..b", makes the whole text invalid.
      if (!valid_identifier(identifier)) return std::nullopt;
      version.prerelease.emplace_back(identifier);
    }
  }
  return version;
}

int compare(const Version& a, const Version& b) {
  for (const auto& [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.prerelease.empty() || b.prerelease.empty()) {
    // When one side lacks a pre-release it ranks higher: release a against pre-release b gives 1 -
    // 0 = 1, and both empty gives 0.
    return static_cast<int>(a.prerelease.empty()) - static_cast<int>(b.prerelease.empty());
  }
  const auto common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const int order = compare_identifiers(a.prerelease[i], b.prerelease[i])) return order;
  }
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  // With all shared identifiers equal the longer list ranks higher: "1.0.0-alpha" is lower than
  // "1.0.0-alpha.1".
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

bool is_newer(std::string_view candidate, std::string_view running) {
  const auto a = parse_version(candidate);
  const auto b = parse_version(running);
  return a && b && compare(*a, *b) > 0;
}

}  // namespace update
