#include "shell/session_end.h"

#include <gio/gio.h>

#include <string_view>

#include "shell/gtk/gobject_ptr.h"

namespace shell {

namespace {

constexpr const char* kManager = "org.gnome.SessionManager";
constexpr const char* kManagerPath = "/org/gnome/SessionManager";
constexpr const char* kClientInterface = "org.gnome.SessionManager.ClientPrivate";

}  // namespace

struct SessionEnd::State {
  std::string app_id;
  std::function<void()> on_end;
  gtk::GObjectPtr<GDBusConnection> bus;
  std::string client;  // our object path at the session manager, once registered
  guint subscription = 0;
  bool answer_owed = false;  // an EndSession not answered yet
};

namespace {

using State = SessionEnd::State;

// Callbacks hold the state weakly: one may still come after the object is gone.
using Held = std::unique_ptr<std::weak_ptr<State>>;
gpointer hold(const std::shared_ptr<State>& state) {
  return std::make_unique<std::weak_ptr<State>>(state).release();
}
void release(gpointer held) { Held(static_cast<std::weak_ptr<State>*>(held)); }
std::shared_ptr<State> take(gpointer held) {
  return Held(static_cast<std::weak_ptr<State>*>(held))->lock();
}

// Sent without waiting for the reply: the program may be about to exit.
void answer(const State& state, bool ok) {
  g_dbus_connection_call(state.bus.get(), kManager, state.client.c_str(), kClientInterface,
                         "EndSessionResponse", g_variant_new("(bs)", ok, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
               GVariant*, gpointer held) {
  const auto state = static_cast<std::weak_ptr<State>*>(held)->lock();
  if (!state) return;
  const std::string_view signal = name;
  if (signal == "QueryEndSession") {
    answer(*state, true);
  } else if (signal == "EndSession" || signal == "Stop") {
    state->answer_owed = signal == "EndSession";
    state->on_end();
  }
}

void on_registered(GObject* bus, GAsyncResult* result, gpointer held) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  const auto state = take(held);
  if (!reply) return;  // no session manager on this bus
  const gchar* client = nullptr;
  g_variant_get(reply, "(&o)", &client);
  if (state) {
    state->client = client;
    state->subscription = g_dbus_connection_signal_subscribe(
        state->bus.get(), kManager, kClientInterface, nullptr, client, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_signal, hold(state), release);
  }
  g_variant_unref(reply);
}

void on_bus(GObject*, GAsyncResult* result, gpointer held) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  const auto state = take(held);
  if (!bus) return;
  if (!state) {
    g_object_unref(bus);
    return;
  }
  state->bus.reset(bus);
  // Given when the session manager started this program (an autostart).
  const gchar* startup = g_getenv("DESKTOP_AUTOSTART_ID");
  const std::string startup_id = startup ? startup : "";
  g_unsetenv("DESKTOP_AUTOSTART_ID");  // not for the programs we start
  g_dbus_connection_call(bus, kManager, kManagerPath, kManager, "RegisterClient",
                         g_variant_new("(ss)", state->app_id.c_str(), startup_id.c_str()),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                         on_registered, hold(state));
}

// A session bus that is there already. Asking GLib for one where none is
// would start a bus of our own through dbus-launch, which no session manager
// is on.
bool session_bus_known() {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
  const gtk::GCharPtr socket(g_build_filename(g_get_user_runtime_dir(), "bus", nullptr));
  return g_file_test(socket.get(), G_FILE_TEST_EXISTS);
}

}  // namespace

SessionEnd::SessionEnd(const std::string& app_id, std::function<void()> on_end)
    : state_(std::make_shared<State>()) {
  state_->on_end = std::move(on_end);
  state_->app_id = app_id;
  if (session_bus_known()) g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, hold(state_));
}

SessionEnd::~SessionEnd() {
  if (state_->client.empty()) return;
  g_dbus_connection_signal_unsubscribe(state_->bus.get(), state_->subscription);
  if (state_->answer_owed) {
    answer(*state_, true);
  } else {
    g_dbus_connection_call(state_->bus.get(), kManager, kManagerPath, kManager, "UnregisterClient",
                           g_variant_new("(o)", state_->client.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  }
  g_dbus_connection_flush_sync(state_->bus.get(), nullptr, nullptr);
}

}  // namespace shell
