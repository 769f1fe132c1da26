#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace update {

inline constexpr std::string_view kNotWritable = "install folder is not writable";
inline constexpr std::string_view kNotUpdatable =
    "this copy of the program was not installed and cannot update itself";

// How this copy of the program was installed.
//   Portable: one folder the user owns, laid out as
//     <root>/stelvane-prompter          launcher: runs current/stelvane-prompter
//     <root>/current -> versions/<v>    symlink, swapped by one rename
//     <root>/versions/<v>/...           one folder per installed version
//   System: the executable under /usr, owned by the system's package manager.
//   Unpacked: anything else (a build folder); it is never replaced.
enum class InstallKind { Portable, System, Unpacked };

struct Install {
  InstallKind kind = InstallKind::Unpacked;
  std::filesystem::path root;  // Portable only
};

// Reads the kind from where the running executable lies.
Install find_install(const std::filesystem::path& executable);

inline constexpr std::string_view kExecutableName = "stelvane-prompter";

// The program a restart runs after an update: the launcher's target.
std::filesystem::path current_program(const std::filesystem::path& root);

// Unpacks `package` (a tarball holding the program's folder contents, the
// executable at its top) into <root>/versions/<version> and points `current`
// at it with one atomic rename. Nothing under `current` changes before the
// rename; the running version's folder is left in place. `unpack` extracts a
// tarball into an existing folder and answers its failure text.
using Unpack = std::optional<std::string> (*)(const std::filesystem::path& tarball,
                                              const std::filesystem::path& into);
base::Status install_portable(const std::filesystem::path& root, std::string_view version,
                              std::string_view package, Unpack unpack);

// Once a version has started: removes every version folder but the one
// `current` names (and scratch folders of interrupted installs).
void remove_old_versions(const std::filesystem::path& root);

}  // namespace update
