#pragma once
// What each system's atomic writer provides to the shared part
// (atomic_write.cpp), which checks the target, keeps one write at a time and
// walks the folder for stale scratch files.
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/atomic_write.h"

namespace base {

// Writes the scratch sibling, flushes it and renames it over `target`
// (a checked path; the caller holds the write lock).
std::error_code write_and_rename(const std::filesystem::path& target, std::string_view contents,
                                 Existing existing, NewFile new_file);

// Removes `path`, a "*.svp-tmp" entry, when it is a plain file carrying the
// scratch mark that no live writer holds.
void remove_if_stale_scratch(const std::filesystem::path& path);

}  // namespace base
