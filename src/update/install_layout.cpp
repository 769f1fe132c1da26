#include "update/install_layout.h"

#include <unistd.h>

#include <random>

#include "base/atomic_write.h"

namespace update {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kScratch = ".svp-tmp";

bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

// A name of our own next to `target`, for a scratch entry renamed into place.
fs::path scratch_beside(const fs::path& target) {
  std::random_device random;
  return target.parent_path() / ("." + target.filename().string() + "-" + std::to_string(random()) +
                                 std::string(kScratch));
}

base::Error failure(std::string_view what, const std::error_code& error) {
  return base::Error{std::string(what) + ": " + error.message()};
}

// The version's name becomes a folder name: nothing that walks elsewhere.
bool safe_folder_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos && !name.starts_with('.');
}

}  // namespace

Install find_install(const fs::path& executable) {
  const fs::path version_folder = executable.parent_path();
  const fs::path versions = version_folder.parent_path();
  const fs::path root = versions.parent_path();
  std::error_code error;
  if (versions.filename() == "versions" && fs::is_symlink(root / "current", error))
    return {InstallKind::Portable, root};
  if (executable.string().starts_with("/usr/")) return {InstallKind::System, {}};
  return {InstallKind::Unpacked, {}};
}

fs::path current_program(const fs::path& root) {
  return root / "current" / std::string(kExecutableName);
}

base::Status install_portable(const fs::path& root, std::string_view version,
                              std::string_view package, Unpack unpack) {
  if (!safe_folder_name(version)) return base::Error{"update version is not a folder name"};
  const fs::path versions = root / "versions";
  if (!writable(root) || !writable(versions)) return base::Error{std::string(kNotWritable)};
  const fs::path target = versions / std::string(version);
  std::error_code error;
  // Installed before, and the restart into it did not happen: it is in place.
  if (fs::equivalent(root / "current", target, error)) return base::success();

  // 1. The tarball and its unpacked folder are scratch entries until renamed.
  const fs::path tarball = scratch_beside(versions / "package.tar.gz");
  if (const auto error = base::write_file_atomically(tarball, package))
    return base::Error{"cannot write the update package: " + error.message()};
  const fs::path unpacked = scratch_beside(target);
  fs::create_directory(unpacked, error);
  if (error) {
    fs::remove(tarball, error);
    return failure("cannot make the update's folder", error);
  }
  const auto unpack_error = unpack(tarball, unpacked);
  fs::remove(tarball, error);
  const auto give_up = [&](base::Error why) -> base::Status {
    fs::remove_all(unpacked, error);
    return why;
  };
  if (unpack_error) return give_up(base::Error{"cannot unpack the update: " + *unpack_error});
  if (::access((unpacked / std::string(kExecutableName)).c_str(), X_OK) != 0)
    return give_up(base::Error{"the update package holds no program"});

  // 2. The new version's folder: a leftover of an earlier try (not current,
  // see above) gives way.
  fs::remove_all(target, error);
  fs::rename(unpacked, target, error);
  if (error) return give_up(failure("cannot place the update", error));

  // 3. One rename swaps `current`: a start sees the old or the new version,
  // never neither.
  const fs::path link = scratch_beside(root / "current");
  fs::create_directory_symlink(fs::path("versions") / std::string(version), link, error);
  if (error) return failure("cannot link the update", error);
  fs::rename(link, root / "current", error);
  if (error) {
    fs::remove(link, error);
    return failure("cannot switch to the update", error);
  }
  return base::success();
}

void remove_old_versions(const fs::path& root) {
  std::error_code error;
  const fs::path current = fs::read_symlink(root / "current", error);
  if (error) return;
  const fs::path keep = current.filename();
  for (const auto& entry : fs::directory_iterator(root / "versions", error)) {
    if (entry.path().filename() == keep || entry.is_symlink(error)) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
  // Scratch links of an interrupted swap sit beside `current`.
  for (const auto& entry : fs::directory_iterator(root, error)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with(".current-") && name.ends_with(kScratch)) {
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
}

}  // namespace update
