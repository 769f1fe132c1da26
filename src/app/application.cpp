#include "app/application.h"

#include <filesystem>
#include <stdexcept>

#include "app/command_table.h"
#include "app/config.h"
#include "app/shell_commands.h"
#include "crash/commands.h"
#include "crash/hook.h"
#include "db/migrations.h"
#include "export/commands.h"
#include "shell/event_loop.h"
#include "shell/paths.h"
#include "shell/process.h"
#include "shell/ui_files.h"

namespace app {
namespace {

// The speech library and models sit beside the executable.
std::filesystem::path resource_folder() {
  const auto executable = shell::executable_path();
  return executable ? executable->parent_path() : std::filesystem::current_path();
}

}  // namespace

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
  const auto data_folder = shell::data_folder(config::kIdentifier);
  if (!data_folder) throw std::runtime_error("the system names no per-user data folder");
  database_ = std::make_unique<db::Facility>(
      *data_folder, std::map<std::string, std::vector<db::Migration>>{
                        {config::kDatabaseName, db::library_migrations()}});
  database_->register_commands(router_);

  // 3. Process restart, file dialogs, the web-address opener, and the shell's
  // own facilities (application, windows, events).
  web_ = std::make_unique<shell::WebContext>(
      options_.ui_dir ? shell::directory_ui_files(*options_.ui_dir) : shell::embedded_ui_files(),
      options_.automation);
  windows_ = std::make_unique<WindowSet>(*web_, bridge_, [] { shell::quit_event_loop(); });
  register_process_commands(router_, [this] { return restart(); });
  register_dialog_commands(router_, *windows_);
  register_opener_commands(router_, *windows_);
  register_app_commands(router_);
  register_window_commands(router_, *windows_);
  register_event_commands(router_, bridge_);

  // 4. The voice service state.
  voice_ = std::make_unique<voice::Service>(bridge_, pool_, resource_folder(), *data_folder);

  // 5. The set-up step, then the command table.
  set_up();
  register_command_table();

  windows_->open(main_window_plan());
  stop_signals_ = std::make_unique<shell::StopSignals>([this] { shut_down(); });
  return Start::Running;
}

void Application::set_up() {
  crash_settings_.data_folder = shell::data_folder(config::kIdentifier);
  crash_settings_.product = {config::kProductName, config::kVersion};
  crash::install_hook(crash_settings_);
}

void Application::register_command_table() {
  file_export::register_commands(router_, pool_);
  crash::register_commands(router_, crash_settings_);
  voice_->register_commands(router_);
  enforce_command_table(router_);
}

void Application::run() { shell::run_event_loop(); }

void Application::shut_down() {
  shell::Window* main = windows_ ? windows_->find(kMainWindow) : nullptr;
  if (shutting_down_ || !main) {
    shell::quit_event_loop();
    return;
  }
  shutting_down_ = true;
  main->request_close();
  shell::quit_event_loop_after(kShutdownBudget);
}

void Application::bring_main_to_front() {
  shell::Window* main = windows_ ? windows_->find(kMainWindow) : nullptr;
  if (!main) return;
  main->unminimize();
  main->show();
  main->focus();
}

std::optional<std::string> Application::restart() {
  // The new process must find the guard free, or it would only knock on ours.
  instance_.reset();
  if (const auto error = shell::start_program_again(arguments_)) {
    auto claim =
        shell::SingleInstance::claim(config::kIdentifier, [this] { bring_main_to_front(); });
    instance_ = std::move(claim.guard);
    return "cannot start the program again: " + *error;
  }
  shell::quit_event_loop_soon();  // after the answer to process:restart
  return std::nullopt;
}

}  // namespace app
