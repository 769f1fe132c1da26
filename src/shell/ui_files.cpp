/*
 * Provides two sources behind the one read() interface. Files packed into the executable are found
 * by binary search in the embedded index and decompressed one at a time. A folder on disk is read
 * file by file, whole. The factory functions hand back either one as a UiFiles pointer.
 */
#include "shell/ui_files.h"

#include <zstd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace shell {
namespace {

class EmbeddedUiFiles final : public UiFiles {
 public:
  std::optional<std::string> read(std::string_view path) const override {
    const auto entries = embedded::entries();
    // lower_bound needs the entries sorted by path; the projection compares each entry's C string
    // as a string_view.
    const auto found = std::ranges::lower_bound(
        entries, path, {},
        [](const embedded::Entry& entry) { return std::string_view(entry.path); });
    if (found == entries.end() || found->path != path) return std::nullopt;
    const auto blob = embedded::blob();
    // An entry whose compressed bytes would run past the blob's end gives nothing instead of
    // reading outside it.
    if (found->offset + found->compressed_size > blob.size()) return std::nullopt;
    std::string data(found->size, '\0');
    const std::size_t written = ZSTD_decompress(
        data.data(), data.size(), blob.data() + found->offset, found->compressed_size);
    // A decompressed length other than the recorded size also gives nothing, so partial data is
    // never returned.
    if (ZSTD_isError(written) || written != found->size) return std::nullopt;
    return data;
  }
};

class DirectoryUiFiles final : public UiFiles {
 public:
  explicit DirectoryUiFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::optional<std::string> read(std::string_view path) const override {
    const auto file = folder_ / std::filesystem::path(std::string(path));
    std::error_code error;
    // The error_code overload does not throw, so a missing file or a folder gives nothing.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

std::unique_ptr<UiFiles> embedded_ui_files() { return std::make_unique<EmbeddedUiFiles>(); }

std::unique_ptr<UiFiles> directory_ui_files(std::filesystem::path folder) {
  return std::make_unique<DirectoryUiFiles>(std::move(folder));
}

}  // namespace shell
