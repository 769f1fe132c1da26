#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// A semantic version: MAJOR.MINOR.PATCH, an optional "-" pre-release of
// dot-separated identifiers and an optional "+" build part that never counts
// in comparisons. A leading "v" is accepted, since release tags carry one.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;
};

// Nothing when `text` is not a semantic version.
std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as `a` is lower than, equal to or higher than
// `b` in semantic-version precedence (a pre-release is lower than its release).
int compare(const Version& a, const Version& b);

// True only when `candidate` is strictly newer than `running`; either text not
// being a version is never newer, so a damaged manifest cannot downgrade.
bool is_newer(std::string_view candidate, std::string_view running);

}  // namespace update
