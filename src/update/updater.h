#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "ipc/blocking_pool.h"
#include "ipc/reply.h"
#include "ipc/router.h"
#include "update/install_layout.h"

namespace update {

inline constexpr std::string_view kDowngrade = "update is not newer than this version";
inline constexpr std::string_view kNoPackage = "no update package for this platform";
inline constexpr std::string_view kSystemInstall =
    "this copy is installed by the system; open the package with the software installer";

struct UpdaterSettings {
  std::string endpoint;    // the release manifest's address
  std::string public_key;  // minisign public key text, base64
  bool allow_loopback_http = false;
  std::string running_version;
  std::filesystem::path executable;      // where the running program lies
  std::filesystem::path package_folder;  // where a downloaded system package is kept
};

// What the updater needs of the platform; each runs on the blocking pool and
// answers `reply` (moving to the main thread where it must).
struct UpdaterPlatform {
  // Ends this process and starts `program` in its place.
  std::function<void(std::filesystem::path program, const ipc::Reply& reply)> restart_into;
  // Opens a verified package file with the system's software installer.
  std::function<void(std::string window, std::filesystem::path package, const ipc::Reply& reply)>
      open_package;
  Unpack unpack;
};

// The update commands (arguments and answers: ui/src/shell/contract.ts).
// Network and disk work run on `pool`, never on the main thread. Failures are
// one text per reason: "update server cannot be reached: <detail>", "update
// signature does not verify", "update is signed with another key", "update is
// not signed", "update is not newer than this version", "no update package
// for this platform", "install folder is not writable".
class Updater {
 public:
  Updater(UpdaterSettings settings, UpdaterPlatform platform, ipc::BlockingPool& pool);

  void register_commands(ipc::Router& router);

  // After a start from a portable install: the versions before this one go.
  void tidy_install();

 private:
  void check(const ipc::Reply& reply) const;
  void install(const ipc::Reply& reply) const;
  void open_package(std::string window, const ipc::Reply& reply) const;

  UpdaterSettings settings_;
  UpdaterPlatform platform_;
  ipc::BlockingPool& pool_;
  Install install_;
};

// "<system>-<processor>" of this build, as release manifests name platforms.
std::string platform_name();

}  // namespace update
