#include "base/atomic_write.h"

#include <mutex>

#include "base/atomic_write_platform.h"

namespace base {
namespace {

// Targets that differ only in their extension share one scratch file ("Talk.txt"
// and "Talk.md" both go through "Talk.svp-tmp"), and the pool may write both at
// once: within this process, one write (or clean-up) at a time.
std::mutex g_writing;

bool is_scratch_name(const std::filesystem::path& path) {
  const auto name = path.filename().u8string();
  const std::string_view bytes(reinterpret_cast<const char*>(name.data()), name.size());
  return bytes.ends_with(kScratchExtension);
}

}  // namespace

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

std::error_code write_file_atomically(const std::filesystem::path& target,
                                      std::string_view contents, Existing existing,
                                      NewFile new_file) {
  if (holds_nul(target)) return std::make_error_code(std::errc::invalid_argument);
  if (target.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  const auto name = target.filename();
  if (name.empty() || name == "." || name == "..") {
    return std::make_error_code(std::errc::is_a_directory);
  }
  const std::lock_guard lock(g_writing);
  return write_and_rename(target, contents, existing, new_file);
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
  if (holds_nul(folder)) return;
  const std::lock_guard lock(g_writing);
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (is_scratch_name(entries->path())) remove_if_stale_scratch(entries->path());
  }
}

}  // namespace base
