#include "shell/native_library.h"

#include <windows.h>

#include <algorithm>

namespace shell {
namespace {

std::string system_error_text(DWORD code) {
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = text ? text : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

base::Result<NativeLibrary> NativeLibrary::open(const std::filesystem::path& file) {
  // Dependencies are searched beside the library first (the loader allows
  // that only for a full path; a bare name is a system library); no error
  // dialog may interrupt the user while it loads.
  const DWORD search = file.is_absolute()
                           ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                           : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  DWORD previous = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous);
  HMODULE handle = LoadLibraryExW(file.c_str(), nullptr, search);
  const DWORD code = GetLastError();
  SetThreadErrorMode(previous, nullptr);
  if (!handle) return base::Error{utf8(file) + ": " + system_error_text(code)};
  return NativeLibrary(reinterpret_cast<void*>(handle));
}

NativeLibrary& NativeLibrary::operator=(NativeLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

NativeLibrary::~NativeLibrary() {
  if (handle_) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

base::Result<void*> NativeLibrary::find(const char* name) const {
  auto* address = reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
  if (!address) return base::Error{std::string(name) + ": " + system_error_text(GetLastError())};
  return address;
}

// Narrow-string interfaces read the ANSI code page; only ASCII is safe. A
// path with other characters falls back to its short 8.3 name, if it has one.
std::optional<std::string> narrow_path(const std::filesystem::path& path) {
  std::string text = utf8(path);
  if (text.rfind("\\\\?\\UNC\\", 0) == 0) {
    text = "\\\\" + text.substr(8);
  } else if (text.rfind("\\\\?\\", 0) == 0) {
    text = text.substr(4);
  }
  if (ascii(text)) return text;
  wchar_t buffer[1024];
  const DWORD length = GetShortPathNameW(path.c_str(), buffer, 1024);
  if (length < 1 || length > 1023) return std::nullopt;
  std::string short_text = utf8(std::filesystem::path(std::wstring(buffer, length)));
  if (short_text.empty() || !ascii(short_text)) return std::nullopt;
  return short_text;
}

}  // namespace shell
