#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/window_set.h"
#include "crash/settings.h"
#include "db/facility.h"
#include "ipc/blocking_pool.h"
#include "ipc/router.h"
#include "shell/bridge.h"
#include "shell/global_shortcuts.h"
#include "shell/session_end.h"
#include "shell/single_instance.h"
#include "shell/stop_signals.h"
#include "shell/web_context.h"
#include "update/updater.h"
#include "voice/service.h"

namespace app {

// Long enough for the interface to write the last edit and its version;
// short enough that logging out is not held up by a stuck window.
inline constexpr std::chrono::milliseconds kShutdownBudget{3000};

// The application built in its start-up order (see build()). Members are
// declared so that they are destroyed in the reverse order: windows first,
// then the services their commands use.
class Application {
 public:
  // `arguments` are kept for process:restart.
  Application(Options options, std::vector<std::string> arguments);
  ~Application();

  enum class Start { Running, AlreadyRunning };
  // Builds everything and opens the main window. Throws when the application
  // cannot be built.
  Start build();
  void run();

  // The one way the running application ends on request (a stop signal, the
  // end of the desktop session): the main window's interface runs its leave
  // steps, as for its close button, and closes its windows; the event loop
  // ends when they are gone, or after kShutdownBudget at the latest. Later
  // requests are the same one: a logout sends several signals at once, and
  // none may cut the leave steps short.
  void shut_down();

 private:
  void bring_main_to_front();
  // Starts `program` (by default this one again) and ends this process.
  std::optional<std::string> restart(std::optional<std::filesystem::path> program = {});
  update::Updater make_updater();
  void set_up();
  void register_command_table();

  Options options_;
  std::vector<std::string> arguments_;
  ipc::Router router_;
  // Declared before the pool so the pool's queued work finishes first.
  std::unique_ptr<update::Updater> updater_;
  ipc::BlockingPool pool_;
  crash::Settings crash_settings_;
  std::unique_ptr<shell::SingleInstance> instance_;
  std::unique_ptr<db::Facility> database_;
  shell::Bridge bridge_{router_};
  std::unique_ptr<voice::Service> voice_;
  std::unique_ptr<shell::GlobalShortcuts> shortcuts_;
  std::unique_ptr<shell::WebContext> web_;
  std::unique_ptr<WindowSet> windows_;
  std::unique_ptr<shell::StopSignals> stop_signals_;
  std::unique_ptr<shell::SessionEnd> session_end_;
  bool shutting_down_ = false;
};

}  // namespace app
