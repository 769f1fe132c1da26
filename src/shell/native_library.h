#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace shell {

// One native library (shared object or DLL) loaded at run time, unloaded when
// its owner goes. Any thread.
class NativeLibrary {
 public:
  // Loads `file` and everything it needs; the error names the file and the
  // loader's reason.
  static base::Result<NativeLibrary> open(const std::filesystem::path& file);

  NativeLibrary(NativeLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  NativeLibrary& operator=(NativeLibrary&& other) noexcept;
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;
  ~NativeLibrary();

  // The function exported as `name`, as the function pointer type Fn. The
  // error names the function and the loader's reason. Whether Fn matches the
  // function's real signature is the caller's word.
  template <class Fn>
  base::Result<Fn> symbol(const char* name) const {
    static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>,
                  "symbol<Fn>: Fn must be a function pointer type");
    auto address = find(name);
    if (!address.ok()) return base::Error{address.error()};
    return reinterpret_cast<Fn>(address.value());
  }

 private:
  explicit NativeLibrary(void* handle) : handle_(handle) {}
  base::Result<void*> find(const char* name) const;

  void* handle_;
};

// The path as a library's narrow-string (char*) interface can open it.
// Nothing when no such spelling exists (on Windows: characters outside ASCII
// and no short 8.3 name to fall back to).
std::optional<std::string> narrow_path(const std::filesystem::path& path);

}  // namespace shell
