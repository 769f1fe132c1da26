#include "app/application.h"

#include <glib.h>

#include <filesystem>
#include <stdexcept>

#include "app/command_table.h"
#include "app/config.h"
#include "app/data_folder.h"
#include "app/shell_commands.h"
#include "shell/event_loop.h"
#include "shell/ui_files.h"

#ifdef SP_WITH_CRASH
#include "crash/commands.h"
#include "crash/hook.h"
#endif
#ifdef SP_WITH_EXPORT
#include "export/commands.h"
#endif
#ifdef SP_WITH_DB
#include "db/migrations.h"
#endif

namespace app {

Application::Application(Options options, std::vector<std::string> arguments)
    : options_(std::move(options)), arguments_(std::move(arguments)) {}

Application::~Application() {
  // Closing may still wait for the database or voice threads to stop; a new
  // start in the meantime must find the guard free and open its own window.
  instance_.reset();
}

Application::Start Application::build() {
  // 1. The single-instance guard: a later start only brings us to the front.
  auto claim = shell::SingleInstance::claim(config::kIdentifier, [this] { bring_main_to_front(); });
  if (claim.outcome == shell::SingleInstance::Outcome::AlreadyRunning) return Start::AlreadyRunning;
  if (claim.outcome == shell::SingleInstance::Outcome::Failed)
    throw std::runtime_error(claim.error);
  instance_ = std::move(claim.guard);

  // 2. The database facility with the library's migration. Its folder is
  // created by the facility at the first load, not here.
  const auto data_folder = resolve_data_folder();
#ifdef SP_WITH_DB
  if (data_folder) {
    database_ = std::make_unique<db::Facility>(
        *data_folder, std::map<std::string, std::vector<db::Migration>>{
                          {config::kDatabaseName, db::library_migrations()}});
    database_->register_commands(router_);
  }
#endif

  // 3. Process restart, file dialogs, the web-address opener, and the shell's
  // own facilities (application, windows, events).
  web_ = std::make_unique<shell::WebContext>(
      options_.ui_dir ? shell::directory_ui_files(*options_.ui_dir) : shell::embedded_ui_files(),
      options_.automation);
  windows_ = std::make_unique<Windows>(*web_, bridge_, [] { shell::quit_event_loop(); });
  register_process_commands(router_, [this] { return restart(); });
  register_dialog_commands(router_, *windows_, bridge_);
  register_opener_commands(router_, *windows_, bridge_);
  register_app_commands(router_);
  register_window_commands(router_, *windows_, bridge_);
  register_event_commands(router_, bridge_);

  // 4. The voice service state.
#ifdef SP_WITH_VOICE
  voice_ = std::make_unique<voice::Service>(bridge_, pool_, resource_folder());
#endif

  // 5. The set-up step, then the command table.
  set_up();
  register_command_table();

  windows_->open(main_window_plan());
  return Start::Running;
}

void Application::set_up() {
  values_.crashFolder = resolve_data_folder();
  values_.appVersion = config::kVersion;
#ifdef SP_WITH_CRASH
  crash::install_hook(values_);
#endif
}

void Application::register_command_table() {
#ifdef SP_WITH_EXPORT
  file_export::register_commands(router_, pool_);
#endif
#ifdef SP_WITH_CRASH
  crash::register_commands(router_, values_);
#endif
#ifdef SP_WITH_VOICE
  voice_->register_commands(router_);
#endif
  register_unavailable(router_);
}

void Application::run() { shell::run_event_loop(); }

void Application::bring_main_to_front() {
  shell::Window* main = windows_ ? windows_->find("main") : nullptr;
  if (!main) return;
  main->unminimize();
  main->show();
  main->focus();
}

std::optional<std::string> Application::restart() {
  // The new process must find the guard free, or it would only knock on ours.
  instance_.reset();
  std::vector<char*> argv;
  std::error_code unresolved;
  std::string executable = std::filesystem::read_symlink("/proc/self/exe", unresolved).string();
  if (unresolved) executable = "/proc/self/exe";
  argv.push_back(executable.data());
  for (auto& argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                     &error)) {
    std::string text = error->message;
    g_error_free(error);
    auto claim =
        shell::SingleInstance::claim(config::kIdentifier, [this] { bring_main_to_front(); });
    instance_ = std::move(claim.guard);
    return "cannot start the program again: " + text;
  }
  shell::quit_event_loop_soon();  // after the answer to process:restart
  return std::nullopt;
}

}  // namespace app
