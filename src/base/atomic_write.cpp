#include "base/atomic_write.h"

namespace base {

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
  auto temporary = target;
  temporary.replace_extension("svp-tmp");
  // A target that already ends in ".svp-tmp" must not be its own scratch
  // file: writing there would empty the old file before the new one is whole.
  if (temporary == target) temporary += ".svp-tmp";
  return temporary;
}

bool holds_nul(const std::filesystem::path& path) {
  return path.native().find(std::filesystem::path::value_type{0}) !=
         std::filesystem::path::string_type::npos;
}

}  // namespace base
