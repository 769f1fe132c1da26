#include "base/atomic_write.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/atomic_write_platform.h"

namespace base {
namespace {

// The scratch mark on Windows: the "hidden" attribute (a half-written file
// has no business in the user's view of the folder either), put on when the
// scratch file is created and taken off before it replaces the target, so the
// finished file never carries it.
constexpr DWORD kScratchMark = FILE_ATTRIBUTE_HIDDEN;

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { close(); }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Answers false when closing failed (where a lost write may show up).
  bool close() {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle);
  }

 private:
  HANDLE handle_;
};

// The portable condition for the Windows errors callers tell apart; the
// system's own code otherwise.
std::error_code system_error(DWORD code) {
  switch (code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_ACCESS_DENIED: return std::make_error_code(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return std::make_error_code(std::errc::invalid_argument);
    default: return {static_cast<int>(code), std::system_category()};
  }
}

std::error_code last_error() { return system_error(GetLastError()); }

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::error_code write_all(HANDLE file, std::string_view contents) {
  while (!contents.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, contents.data(), chunk, &written, nullptr)) return last_error();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    contents.remove_prefix(written);
  }
  return {};
}

std::error_code clear_scratch_mark(HANDLE file) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) return last_error();
  info.FileAttributes &= ~kScratchMark;
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info)) return last_error();
  return {};
}

// Puts the finished scratch file in place: ReplaceFileW keeps the replaced
// file's attributes and security; a new name is a rename that reaches the disk
// before it returns. With Existing::keep a file that appeared meanwhile stays.
std::error_code put_in_place(const std::filesystem::path& temporary,
                             const std::filesystem::path& target, Existing existing) {
  if (existing == Existing::keep) {
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    return last_error();
  }
  if (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                   nullptr, nullptr)) {
    return {};
  }
  const DWORD code = GetLastError();
  if (code != ERROR_FILE_NOT_FOUND) return system_error(code);
  if (MoveFileExW(temporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return last_error();
}

// The access list of the file a scratch file replaces, for the scratch file to
// carry from its creation on (empty when there is no such file: the folder's
// inherited access then, as for any new file). A private file's contents are
// thereby never open to more users while they are written.
std::vector<BYTE> access_of(const std::filesystem::path& target) {
  DWORD needed = 0;
  GetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<BYTE> descriptor(needed);
  if (needed == 0 || !GetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                       needed, &needed)) {
    descriptor.clear();
  }
  return descriptor;
}

// A new scratch file (one a killed writer left is removed first), unshared
// while the bytes go out: that tells remove_stale_temporaries of another
// process that it is alive. An existing file would keep its own access list.
HANDLE create_scratch(const std::filesystem::path& temporary, std::vector<BYTE>& access) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), access.data(), FALSE};
  const auto create = [&] {
    return CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                       access.empty() ? nullptr : &security, CREATE_NEW, kScratchMark, nullptr);
  };
  const HANDLE file = create();
  if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  remove_if_stale_scratch(temporary);
  return create();
}

}  // namespace

std::error_code write_and_rename(const std::filesystem::path& target, std::string_view contents,
                                 Existing existing, NewFile /*new_file*/) {
  // A new file takes its folder's inherited access here, which is what both
  // kinds of new file ask for: the user's data folder is private already.
  if (is_folder(target)) return std::make_error_code(std::errc::is_a_directory);
  const auto temporary = temporary_sibling(target);
  if (is_folder(temporary)) return std::make_error_code(std::errc::is_a_directory);
  auto access = existing == Existing::replace ? access_of(target) : std::vector<BYTE>();
  UniqueHandle file(create_scratch(temporary, access));
  if (!file.valid()) return last_error();

  const auto fail = [&](std::error_code error) {
    file.close();
    DeleteFileW(temporary.c_str());
    return error;
  };
  if (const auto error = write_all(file.get(), contents)) return fail(error);
  if (!FlushFileBuffers(file.get())) return fail(last_error());
  if (const auto error = clear_scratch_mark(file.get())) return fail(error);
  if (!file.close()) return fail(last_error());
  if (const auto error = put_in_place(temporary, target, existing)) return fail(error);
  return {};
}

void remove_if_stale_scratch(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const DWORD not_a_plain_file = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((attributes & not_a_plain_file) || !(attributes & kScratchMark)) return;
  // Fails while a writer still holds the file open (it shares nothing).
  DeleteFileW(path.c_str());
}

}  // namespace base
