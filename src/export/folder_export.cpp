#include "export/folder_export.h"

#include <algorithm>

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
  const std::string number = n > 1 ? " (" + std::to_string(n) + ")" : "";
  // The scratch file swaps the extension for its own, which may be longer.
  const std::size_t ending = std::max(ext.size() + 1, base::kScratchExtension.size());
  return cut_to_bytes(stem, kMaxNameBytes - number.size() - ending) + number + "." +
         std::string(ext);
}

base::Result<FolderExport> export_files(const std::filesystem::path& folder, std::string_view ext,
                                        const std::vector<ExportFile>& files,
                                        const std::vector<std::string>& taken) {
  if (ext != "md" && ext != "txt") return base::Error{"unsupported extension: " + std::string(ext)};
  std::error_code error;
  // A NUL would make every test below look at the folder named by the cut path.
  if (base::holds_nul(folder) || !std::filesystem::is_directory(folder, error))
    return base::Error{"export folder does not exist"};
  base::remove_stale_temporaries(folder);

  std::set<std::string> used;
  for (const auto& name : taken) used.insert(lower_case(name));
  FolderExport done;
  for (const auto& file : files) {
    const auto stem = sanitize_export_name(file.name);
    for (int n = 1;; ++n) {
      auto name = candidate_name(stem, n, ext);
      auto folded = lower_case(name);
      if (used.contains(folded) || occupied(folder / name)) continue;
      used.insert(std::move(folded));
      const auto failure = base::write_file_atomically(folder / name, file.contents,
                                                       base::Existing::keep, base::NewFile::usual);
      // Taken since we looked (another program was quicker): try the next name.
      if (failure == std::errc::file_exists) continue;
      if (failure) {
        done.failed.push_back({file.name, failure.message()});
      } else {
        done.written.push_back(std::move(name));
      }
      break;
    }
  }
  return done;
}

}  // namespace file_export
