#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace file_export {

// One file of a folder export: the script's title and the whole file content.
struct ExportFile {
  std::string name;
  std::string contents;
};

// The longest file name a folder takes, in bytes (Linux and macOS count
// UTF-8 bytes; Windows's 255 UTF-16 units are never reached by a name of at
// most 100 code points).
inline constexpr std::size_t kMaxNameBytes = 255;

// The file name the n-th try gives for a stem: "Intro.txt", "Intro (2).txt",
// ..., the stem cut so that the name and its scratch file's name both fit
// in kMaxNameBytes.
std::string candidate_name(std::string_view stem, int n, std::string_view ext);

struct FailedFile {
  std::string name;  // the title it was given
  std::string error;
};

struct FolderExport {
  std::vector<std::string> written;  // the file names, in order
  std::vector<FailedFile> failed;
};

// Writes one file per entry into `folder` with the extension `ext` ("md" or
// "txt"), in order. Names come from the titles; a name already taken in this
// export (ignoring case, `taken` holding those of its earlier parts) or by
// anything in the folder moves on to "(2)", "(3)", ..., so nothing is ever
// overwritten. A file that cannot be written is reported and the others are
// still written. Fails as a whole only for a missing folder or another
// extension.
base::Result<FolderExport> export_files(const std::filesystem::path& folder, std::string_view ext,
                                        const std::vector<ExportFile>& files,
                                        const std::vector<std::string>& taken = {});

}  // namespace file_export
