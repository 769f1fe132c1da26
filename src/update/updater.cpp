/*
 * Routes the three update commands to work on the blocking pool. check fetches the manifest and
 * reports whether its version is newer; install fetches and verifies this platform's package, puts
 * it in place with install_portable and restarts into it; open_package fetches the Debian package,
 * keeps it in package_folder and hands it to the system installer. fetch_verified makes every
 * refusal before anything touches disk. Pool tasks capture `this`, so the Updater must outlive any
 * queued command.
 */
#include "update/updater.h"

#include <cstdint>
#include <span>

#include "base/atomic_write.h"
#include "update/download.h"
#include "update/manifest.h"
#include "update/signature.h"
#include "update/version.h"

namespace update {
namespace {

// The manifest may be at most 1 MiB and a package at most 1 GiB (1 << 30 bytes).
constexpr std::size_t kManifestLimit = 1 << 20;
constexpr std::size_t kPackageLimit = std::size_t{1} << 30;
constexpr std::string_view kDebianSuffix = "-deb";

// A verified package, ready to be put in place.
struct Verified {
  std::string version;
  std::string bytes;
};

base::Result<Manifest> fetch_manifest(const UpdaterSettings& settings) {
  // For the manifest the 15-second limit covers the whole transfer.
  DownloadPolicy policy{settings.allow_loopback_http, std::chrono::milliseconds(15000), true,
                        kManifestLimit};
  auto body = download(settings.endpoint, policy);
  if (!body.ok()) return base::Error{body.error()};
  return parse_manifest(body.value());
}

// Every refusal happens here, before anything is written.
base::Result<Verified> fetch_verified(const UpdaterSettings& settings, std::string_view platform) {
  auto manifest = fetch_manifest(settings);
  if (!manifest.ok()) return base::Error{manifest.error()};
  // is_newer is false when either version fails to parse, so an unreadable version is refused as a
  // downgrade.
  if (!is_newer(manifest.value().version, settings.running_version))
    return base::Error{std::string(kDowngrade)};
  const auto entry = manifest.value().platforms.find(platform);
  if (entry == manifest.value().platforms.end()) return base::Error{std::string(kNoPackage)};
  // The key is parsed on each call, so a malformed configured key refuses every install with the
  // parser's error text.
  const auto key = parse_public_key(settings.public_key);
  if (!key.ok()) return base::Error{key.error()};
  // An unsigned package is refused before it is even downloaded.
  if (entry->second.signature.empty()) return base::Error{std::string(kUnsigned)};

  // For the package the 15 seconds bound the longest silence, not the whole transfer, which may
  // run long for up to 1 GiB.
  DownloadPolicy policy{settings.allow_loopback_http, std::chrono::milliseconds(15000), false,
                        kPackageLimit};
  auto package = download(entry->second.url, policy);
  if (!package.ok()) return base::Error{package.error()};
  const auto& bytes = package.value();
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  if (const auto verified = verify(key.value(), entry->second.signature, data); !verified.ok())
    return base::Error{verified.error()};
  // The version text is the manifest's as given, so a leading "v" carries into the folder name
  // install_portable uses.
  return Verified{manifest.value().version, std::move(package.value())};
}

}  // namespace

// Builds this build's manifest key from preprocessor tests, e.g. "linux-x86_64"; a processor not
// recognised gives the "-unknown" suffix.
std::string platform_name() {
#if defined(_WIN32)
  std::string system = "windows";
#elif defined(__APPLE__)
  std::string system = "darwin";
#else
  std::string system = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return system + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return system + "-aarch64";
#else
  return system + "-unknown";
#endif
}

// install_ is read from settings_, the moved-in member, which works because settings_ is declared
// before install_ and so is initialised first.
Updater::Updater(UpdaterSettings settings, UpdaterPlatform platform, ipc::BlockingPool& pool)
    : settings_(std::move(settings)),
      platform_(std::move(platform)),
      pool_(pool),
      install_(find_install(settings_.executable)) {}

void Updater::register_commands(ipc::Router& router) {
  router.add("update:check", [this](const ipc::Args&, const ipc::Reply& reply) { check(reply); });
  router.add("update:install",
             [this](const ipc::Args&, const ipc::Reply& reply) { install(reply); });
  router.add("update:open_package",
             [this](const ipc::Caller& caller, const ipc::Args&, const ipc::Reply& reply) {
               open_package(caller.window, reply);
             });
}

void Updater::tidy_install() {
  if (install_.kind != InstallKind::Portable) return;
  // Only the version `current` names may tidy: an older copy started by
  // hand must not remove the folder that is now current.
  std::error_code error;
  // A failed comparison, such as one with no `current` link, counts as not equivalent and skips
  // tidying.
  if (!std::filesystem::equivalent(current_program(install_.root), settings_.executable, error))
    return;
  pool_.submit([root = install_.root] { remove_old_versions(root); });
}

void Updater::check(const ipc::Reply& reply) const {
  pool_.submit([this, reply] {
    const auto manifest = fetch_manifest(settings_);
    if (!manifest.ok()) return reply.fail(manifest.error());
    if (!is_newer(manifest.value().version, settings_.running_version))
      return reply.ok(ipc::Json{{"available", false}});
    reply.ok(ipc::Json{{"available", true},
                       {"version", manifest.value().version},
                       {"notes", manifest.value().notes},
                       {"kind", install_.kind == InstallKind::System ? "system" : "portable"}});
  });
}

void Updater::install(const ipc::Reply& reply) const {
  // Copies that are not portable fail at once on the calling thread, without any network work.
  if (install_.kind == InstallKind::System) return reply.fail(std::string(kSystemInstall));
  if (install_.kind == InstallKind::Unpacked) return reply.fail(std::string(kNotUpdatable));
  pool_.submit([this, reply] {
    auto package = fetch_verified(settings_, platform_name());
    if (!package.ok()) return reply.fail(package.error());
    const auto installed = install_portable(install_.root, package.value().version,
                                            package.value().bytes, platform_.unpack);
    if (!installed.ok()) return reply.fail(installed.error());
    // restart_into answers the reply itself; on success this process is replaced by the program
    // `current` now names.
    platform_.restart_into(current_program(install_.root), reply);
  });
}

void Updater::open_package(std::string window, const ipc::Reply& reply) const {
  pool_.submit([this, window = std::move(window), reply] {
    auto package = fetch_verified(settings_, platform_name() + std::string(kDebianSuffix));
    if (!package.ok()) return reply.fail(package.error());
    // The file is named after the manifest's version text, e.g. "stelvane-prompter-1.2.0.deb" for
    // version 1.2.0.
    const auto path =
        settings_.package_folder / ("stelvane-prompter-" + package.value().version + ".deb");
    std::error_code error;
    std::filesystem::create_directories(settings_.package_folder, error);
    if (error) return reply.fail("cannot keep the update package: " + error.message());
    if (const auto written = base::write_file_atomically(path, package.value().bytes))
      return reply.fail("cannot keep the update package: " + written.message());
    platform_.open_package(window, path, reply);
  });
}

}  // namespace update
