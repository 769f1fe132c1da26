#include "base/atomic_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "base/atomic_write_platform.h"
#include "base/fd.h"

namespace base {
namespace {

// Marks a scratch file while it is being written, so that clean-up removes
// only files this program left and never a user's file that happens to end
// in ".svp-tmp". A file system without extended attributes leaves scratch
// files unmarked: they are then kept, as before.
constexpr const char* kScratchMark = "user.stelvane-prompter.scratch";
// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinkHops = 40;

std::error_code system_error(int code) { return {code, std::system_category()}; }

// The rename is only durable once the folder entry is on disk too. The file
// already holds the new contents, so a folder that cannot be flushed (some
// file systems refuse) does not make the write a failure.
void flush_folder_of(const std::filesystem::path& target) {
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// The file a path finally names once symbolic links are followed (the path
// itself when it is no link, or names nothing yet). A link may point at a
// file that does not exist: writing through it creates that file.
std::error_code follow_links(const std::filesystem::path& target, std::filesystem::path& file) {
  file = target;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return {};
    std::error_code error;
    const auto link = std::filesystem::read_symlink(file, error);
    if (error) return error;
    file = link.is_absolute() ? link : file.parent_path() / link;
  }
  return system_error(ELOOP);
}

// The permission bits the new file takes over from the one it replaces.
std::optional<mode_t> existing_mode(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return status.st_mode & 07777;
}

// Creates the scratch file with `mode` (less the umask) from the start; one a
// killed writer left in the way is removed first. O_NOFOLLOW: a link planted
// at the scratch name must not steer the write elsewhere.
std::error_code create_scratch(const std::filesystem::path& temporary, mode_t mode, UniqueFd& fd) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  fd.reset(::open(temporary.c_str(), kFlags, mode));
  if (!fd.valid() && errno == EEXIST) {
    remove_if_stale_scratch(temporary);
    fd.reset(::open(temporary.c_str(), kFlags, mode));
  }
  if (fd.valid()) return {};
  if (errno != EEXIST) return system_error(errno);
  // Still taken: by a folder, a live writer or a file that is not ours.
  struct stat status {};
  const bool folder = ::lstat(temporary.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  return system_error(folder ? EISDIR : EEXIST);
}

}  // namespace

std::error_code write_and_rename(const std::filesystem::path& target, std::string_view contents,
                                 Existing existing, NewFile new_file) {
  std::filesystem::path file = target;
  std::optional<mode_t> mode;
  if (existing == Existing::replace) {
    if (const auto error = follow_links(target, file)) return error;
    mode = existing_mode(file);
  }
  const auto temporary = temporary_sibling(file);
  UniqueFd fd;
  const mode_t create_mode = mode.value_or(new_file == NewFile::usual ? 0666 : 0600);
  if (const auto error = create_scratch(temporary, create_mode, fd)) return error;
  // Held while the bytes go out (the long part): tells remove_stale_temporaries
  // of another process that this file is alive. Within this process the write
  // lock of atomic_write.cpp already keeps the two apart.
  ::flock(fd.get(), LOCK_EX | LOCK_NB);
  mark_scratch(fd.get());

  const auto fail = [&](int code) {
    fd.reset();
    ::unlink(temporary.c_str());
    return system_error(code);
  };
  // The umask may have narrowed the replaced file's bits: they are its own again.
  if (mode && ::fchmod(fd.get(), *mode) != 0) return fail(errno);
  if (const int code = write_all(fd.get(), contents.data(), contents.size())) return fail(code);
  if (::fsync(fd.get()) != 0) return fail(errno);
  unmark_scratch(fd.get());  // the mark must not travel with the finished file
  if (const int code = fd.close()) return fail(code);
  const unsigned flags = existing == Existing::keep ? RENAME_NOREPLACE : 0;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), flags) != 0)
    return fail(errno);
  flush_folder_of(file);
  return {};
}

void mark_scratch(int fd) { ::fsetxattr(fd, kScratchMark, "1", 1, 0); }
void unmark_scratch(int fd) { ::fremovexattr(fd, kScratchMark); }

void remove_if_stale_scratch(const std::filesystem::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (::fgetxattr(fd.get(), kScratchMark, nullptr, 0) < 0) return;  // not one of ours
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;            // a writer is at work
  ::unlink(path.c_str());
}

}  // namespace base
