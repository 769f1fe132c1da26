#pragma once
#include <filesystem>
#include <string_view>
#include <system_error>

namespace base {

// The extension of the scratch files (".svp-tmp").
inline constexpr std::string_view kScratchExtension = ".svp-tmp";

// The sibling a user file is written to before it replaces the target:
// the extension becomes "svp-tmp" ("Talk.txt" and "Talk" give "Talk.svp-tmp").
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// True when the path holds a NUL: the system would read it cut at the NUL,
// so such a path names a different file from the one asked for.
bool holds_nul(const std::filesystem::path& path);

enum class Existing { replace, keep };

// The permission bits a file that did not exist before is created with: only
// its owner's (0600) for the user's own data, or the usual ones for a file
// the user hands on (0666 less the umask, as every other program makes them).
enum class NewFile { owner_only, usual };

// Writes `contents` to the temporary sibling, flushes it to disk and renames
// it over `target`, so the target is either the old file or the whole new
// one. Answers the system error of the first step that failed; the target is
// untouched then and the temporary file is removed. With Existing::keep the
// rename itself refuses an entry that appeared at `target` meanwhile (EEXIST),
// so a file another program just created is never replaced.
//
// The scratch file has its final permission bits from its creation on, so its
// contents are never readable by more users than the finished file's:
// replacing keeps the old file's bits, a new file gets those of `new_file`.
// A target that is a symbolic link stays a link: the file it points to is the
// one replaced, through a temporary sibling in that file's own folder. A path
// holding a NUL is refused (EINVAL) before anything is touched.
std::error_code write_file_atomically(const std::filesystem::path& target,
                                      std::string_view contents,
                                      Existing existing = Existing::replace,
                                      NewFile new_file = NewFile::owner_only);

// Removes the "*.svp-tmp" files in `folder` that a writer killed mid-way left
// behind. Only regular files of that naming that carry the mark the writer
// puts on its scratch file are touched (never a user's file of the same
// extension), and never one a live writer of any process still holds.
// Failures are ignored.
void remove_stale_temporaries(const std::filesystem::path& folder);

#ifndef _WIN32
// Put on and take off the scratch mark (an extended attribute) of an open
// file. Failures are ignored: unmarked scratch files are merely never cleaned
// up. Async-signal-safe, so the crash hook marks its scratch file too.
void mark_scratch(int fd);
void unmark_scratch(int fd);
#endif

}  // namespace base
