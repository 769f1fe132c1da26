#include "export/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "base/fd.h"

namespace file_export {
namespace {

using base::UniqueFd;
using base::write_all;

std::error_code system_error(int code) { return {code, std::system_category()}; }

// Targets that differ only in their extension share one scratch file ("Talk.txt"
// and "Talk.md" both go through "Talk.svp-tmp"), and the pool may write both at
// once: within this process, one write at a time.
std::mutex g_writing;

// The rename is only durable once the folder entry is on disk too. The file
// already holds the new contents, so a folder that cannot be flushed (some
// file systems refuse) does not make the write a failure.
void flush_folder_of(const std::filesystem::path& target) {
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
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

std::error_code write_file_atomically(const std::filesystem::path& target,
                                      std::string_view contents, Existing existing) {
  if (target.empty()) return system_error(ENOENT);
  const auto name = target.filename();
  if (name.empty() || name == "." || name == "..") return system_error(EISDIR);

  const std::lock_guard lock(g_writing);
  const auto temporary = temporary_sibling(target);
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return system_error(errno);

  const auto fail = [&](int code) {
    fd.reset();
    ::unlink(temporary.c_str());
    return system_error(code);
  };
  if (const int code = write_all(fd.get(), contents.data(), contents.size())) return fail(code);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (const int code = fd.close()) return fail(code);
  const unsigned flags = existing == Existing::keep ? RENAME_NOREPLACE : 0;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), flags) != 0)
    return fail(errno);
  flush_folder_of(target);
  return {};
}

}  // namespace file_export
