/*
 * Makes one process per identifier the first instance, through an exclusive flock on a lock file
 * in the user runtime folder, and lets later starts notify it through a Unix socket beside that
 * file. The first instance listens and runs on_notice for each connection; a later one knocks on
 * the socket and reports AlreadyRunning. Impl's destructor stops listening, deletes the socket
 * file and closes the lock descriptor, which frees the lock for the next start.
 */
#include "shell/single_instance.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "shell/gtk/gobject_ptr.h"

namespace shell {

namespace fs = std::filesystem;

struct SingleInstance::Impl {
  int lock_fd = -1;
  fs::path socket_path;
  gtk::GObjectPtr<GSocketService> service;
  std::function<void()> on_notice;

  ~Impl() {
    if (service) {
      g_socket_service_stop(service.get());
      g_socket_listener_close(G_SOCKET_LISTENER(service.get()));
      std::error_code ignored;
      fs::remove(socket_path, ignored);
    }
    if (lock_fd >= 0) close(lock_fd);  // releases the lock
  }
};

namespace {

gboolean on_incoming(GSocketService*, GSocketConnection*, GObject*, gpointer data) {
  // Any connection is the notice; nothing is read from it.
  auto& impl = *static_cast<SingleInstance::Impl*>(data);
  if (impl.on_notice) impl.on_notice();
  return FALSE;
}

// True only when a listener accepted the connection, which is closed at once; false when the
// socket is missing or nobody listens yet.
bool knock(const fs::path& socket_path) {
  gtk::GObjectPtr<GSocketClient> client(g_socket_client_new());
  gtk::GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(socket_path.c_str()));
  GSocketConnection* connection =
      g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(address.get()), nullptr, nullptr);
  if (!connection) return false;
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  g_object_unref(connection);
  return true;
}

}  // namespace

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim(std::string_view identifier,
                                            std::function<void()> on_notice) {
  const fs::path folder = fs::path(g_get_user_runtime_dir()) / std::string(identifier);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    return {Outcome::Failed, nullptr, "cannot create " + folder.string() + ": " + error.message()};
  // Limits the folder to its owner, so only this user reaches the lock and socket.
  fs::permissions(folder, fs::perms::owner_all, error);

  auto impl = std::make_unique<Impl>();
  impl->on_notice = std::move(on_notice);
  const fs::path lock_path = folder / "instance.lock";
  impl->socket_path = folder / "instance.sock";
  // O_CLOEXEC keeps the descriptor out of spawned programs, so no child goes on holding the lock
  // after this process ends.
  impl->lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (impl->lock_fd < 0) {
    return {Outcome::Failed, nullptr,
            "cannot open " + lock_path.string() + ": " + std::strerror(errno)};
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, meaning another instance runs; any
  // other errno is a failure.
  if (flock(impl->lock_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      return {Outcome::Failed, nullptr,
              "cannot lock " + lock_path.string() + ": " + std::strerror(errno)};
    }
    // The first instance may still be starting and not listen yet.
    for (int attempt = 0; attempt < 50; ++attempt) {
      // Up to 50 knocks 100 ms apart, about 5 seconds; AlreadyRunning is returned even if none got
      // through.
      if (knock(impl->socket_path)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {Outcome::AlreadyRunning, nullptr, {}};
  }

  // Holding the lock means no instance listens, so an old socket file can go; a missing file is no
  // failure.
  fs::remove(impl->socket_path, error);  // left behind by an instance that crashed
  impl->service.reset(g_socket_service_new());
  gtk::GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(impl->socket_path.c_str()));
  GError* listen_error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(impl->service.get()), address.get(),
                                     G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                     nullptr, &listen_error)) {
    std::string text =
        "cannot listen on " + impl->socket_path.string() + ": " + listen_error->message;
    g_error_free(listen_error);
    impl->service.reset();
    return {Outcome::Failed, nullptr, text};
  }
  // impl.get() stays valid after the move, since the SingleInstance takes over the same heap Impl.
  g_signal_connect(impl->service.get(), "incoming", G_CALLBACK(on_incoming), impl.get());
  g_socket_service_start(impl->service.get());
  return {Outcome::First, std::make_unique<SingleInstance>(std::move(impl)), {}};
}

}  // namespace shell
