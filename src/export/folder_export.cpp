#include "export/folder_export.h"

#include <set>

#include "base/atomic_write.h"
#include "export/export_name.h"

namespace file_export {
namespace {

bool occupied(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

std::string candidate_name(std::string_view stem, int n, std::string_view ext) {
  std::string name(stem);
  if (n > 1) name += " (" + std::to_string(n) + ")";
  return name + "." + std::string(ext);
}

std::optional<std::string> export_files(const std::filesystem::path& folder, std::string_view ext,
                                        const std::vector<ExportFile>& files) {
  if (ext != "md" && ext != "txt") return "unsupported extension: " + std::string(ext);
  std::error_code error;
  // A NUL would make every test below look at the folder named by the cut path.
  if (base::holds_nul(folder) || !std::filesystem::is_directory(folder, error))
    return "export folder does not exist";
  base::remove_stale_temporaries(folder);

  std::set<std::string> used;
  for (const auto& file : files) {
    const auto stem = sanitize_export_name(file.name);
    for (int n = 1;; ++n) {
      auto name = candidate_name(stem, n, ext);
      auto folded = lower_case(name);
      if (used.contains(folded) || occupied(folder / name)) continue;
      used.insert(std::move(folded));
      const auto failure =
          base::write_file_atomically(folder / name, file.contents, base::Existing::keep);
      // Taken since we looked (another program was quicker): try the next name.
      if (failure == std::errc::file_exists) continue;
      if (failure) return failure.message();
      break;
    }
  }
  return std::nullopt;
}

}  // namespace file_export
