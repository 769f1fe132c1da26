#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace file_export {

// One file of a folder export: the script's title and the whole file content.
struct ExportFile {
  std::string name;
  std::string contents;
};

// The file name the n-th try gives for a stem: "Intro.txt", "Intro (2).txt", ...
std::string candidate_name(std::string_view stem, int n, std::string_view ext);

// Writes one file per entry into `folder` with the extension `ext` ("md" or
// "txt"), in order. Names come from the titles; a name already taken in this
// export (ignoring case) or by anything in the folder moves on to "(2)",
// "(3)", ..., so nothing is ever overwritten. Answers the failure text, or
// nothing when every file was written. Files written before a failure stay.
std::optional<std::string> export_files(const std::filesystem::path& folder, std::string_view ext,
                                        const std::vector<ExportFile>& files);

}  // namespace file_export
