#include "shell/native_library.h"

#include <dlfcn.h>

namespace shell {
namespace {

std::string loader_error() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

}  // namespace

base::Result<NativeLibrary> NativeLibrary::open(const std::filesystem::path& file) {
  // RTLD_LOCAL: the library's symbols stay out of the way of everything else loaded.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return base::Error{file.string() + ": " + loader_error()};
  return NativeLibrary(handle);
}

NativeLibrary& NativeLibrary::operator=(NativeLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

NativeLibrary::~NativeLibrary() {
  if (handle_) dlclose(handle_);
}

base::Result<void*> NativeLibrary::find(const char* name) const {
  dlerror();  // a stale error would be mistaken for this lookup's
  void* address = dlsym(handle_, name);
  if (!address) return base::Error{std::string(name) + ": " + loader_error()};
  return address;
}

// Linux file names are bytes; libraries open them as they are.
std::optional<std::string> narrow_path(const std::filesystem::path& path) { return path.string(); }

}  // namespace shell
