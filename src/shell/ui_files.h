#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// The interface's built files, by path relative to the served folder
// ("index.html", "assets/index-3f2a.js"). Paths come from resource_path(),
// which has already refused anything that steps outside.
class UiFiles {
 public:
  virtual ~UiFiles() = default;
  virtual std::optional<std::string> read(std::string_view path) const = 0;
};

// The files packed into the executable at build time (zstd per file).
std::unique_ptr<UiFiles> embedded_ui_files();

// A folder on disk (the --ui-dir option, for working on the interface).
std::unique_ptr<UiFiles> directory_ui_files(std::filesystem::path folder);

namespace embedded {
// Filled in by the generated bundle index.
struct Entry {
  const char* path;
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;
};
std::span<const Entry> entries();
std::span<const unsigned char> blob();
}  // namespace embedded

}  // namespace shell
