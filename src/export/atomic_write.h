#pragma once
#include <filesystem>
#include <string_view>
#include <system_error>

namespace file_export {

// The sibling a user file is written to before it replaces the target:
// the extension becomes "svp-tmp" ("Talk.txt" and "Talk" give "Talk.svp-tmp").
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

enum class Existing { replace, keep };

// Writes `contents` to the temporary sibling, flushes it to disk and renames
// it over `target`, so the target is either the old file or the whole new
// one. Answers the system error of the first step that failed; the target is
// untouched then and the temporary file is removed. With Existing::keep the
// rename itself refuses an entry that appeared at `target` meanwhile (EEXIST),
// so a file another program just created is never replaced.
std::error_code write_file_atomically(const std::filesystem::path& target,
                                      std::string_view contents,
                                      Existing existing = Existing::replace);

}  // namespace file_export
