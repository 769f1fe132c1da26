#include "app/application.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/command_table.h"
#include "app/config.h"
#include "app/shell_commands.h"
#include "app/unsaved_edits.h"
#include "crash/commands.h"
#include "crash/hook.h"
#include "crash/store.h"
#include "db/migrations.h"
#include "export/commands.h"
#include "shell/event_loop.h"
#include "shell/main_thread.h"
#include "shell/opener.h"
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

// Unpacks an update's tarball with the system's tar (an argument vector,
// never a shell line).
std::optional<std::string> unpack_with_tar(const std::filesystem::path& tarball,
                                           const std::filesystem::path& into) {
  return shell::run_program(
      "tar", {"-x", "-z", "--no-same-owner", "-f", tarball.string(), "-C", into.string()});
}

// The folder end-to-end tests answer every folder chooser with (see
// register_dialog_commands); honoured only in a program run under automation.
std::optional<std::string> test_folder_answer(bool automation) {
  const char* answer = automation ? std::getenv("SP_TEST_FOLDER_ANSWER") : nullptr;
  return answer ? std::optional<std::string>(answer) : std::nullopt;
}

}  // namespace

Application::Application(Options options, std::vector<std::string> arguments)
    : options_(std::move(options)), arguments_(std::move(arguments)) {}

Application::~Application() {
  // Closing may still wait for the database or voice threads to stop; a new
  // start in the meantime must find the guard free and open its own window.
  instance_.reset();
  // The run ends cleanly from here: what is left to close is given bounded
  // time, and a start in the meantime must not take this run for a crash.
  if (crash_settings_.data_folder) crash::clear_running_mark(*crash_settings_.data_folder);
}

Application::Start Application::build() {
  // 1. The single-instance guard: a later start only brings us to the front.
  auto claim = shell::SingleInstance::claim(config::kIdentifier, [this] { bring_main_to_front(); });
  if (claim.outcome == shell::SingleInstance::Outcome::AlreadyRunning) return Start::AlreadyRunning;
  if (claim.outcome == shell::SingleInstance::Outcome::Failed)
    throw std::runtime_error(claim.error);
  instance_ = std::move(claim.guard);

  // 2. The database facility with the library's migration. Its folder is
  // created by the facility at the first load, not here. When the system
  // names no data folder, start-up goes on: the commands that need it answer
  // "no data folder" and the interface shows why it cannot start.
  const auto data_folder = shell::data_folder(config::kIdentifier);
  database_ = std::make_unique<db::Facility>(
      data_folder, std::map<std::string, std::vector<db::Migration>>{
                       {config::kDatabaseName, db::library_migrations()}});
  database_->register_commands(router_);

  // 3. Global shortcuts, process restart, file dialogs, the web-address
  // opener, the updater and the shell's own facilities (application,
  // windows, events).
  shortcuts_ = std::make_unique<shell::GlobalShortcuts>(
      [this](const std::string& owner, const std::string& accelerator, shell::KeyState state) {
        bridge_.emit_to(owner, "global-shortcut",
                        {{"accelerator", accelerator},
                         {"state", state == shell::KeyState::Pressed ? "pressed" : "released"}});
      });
  register_global_shortcut_commands(router_, *shortcuts_);
  web_ = std::make_unique<shell::WebContext>(
      options_.ui_dir ? shell::directory_ui_files(*options_.ui_dir) : shell::embedded_ui_files(),
      options_.automation);
  windows_ = std::make_unique<WindowSet>(*web_, bridge_, [] { shell::quit_event_loop(); });
  // A window that is gone keeps no key grabbed system-wide.
  windows_->on_closed([this](const std::string& label) { shortcuts_->remove_all(label); });
  register_process_commands(router_, [this] { return restart(); });
  register_dialog_commands(router_, *windows_, test_folder_answer(options_.automation));
  register_opener_commands(router_, *windows_);
  register_app_commands(router_);
  register_window_commands(router_, *windows_);
  register_overlay_commands(router_, *windows_, bridge_);
  register_event_commands(router_, bridge_);
  updater_ = std::make_unique<update::Updater>(make_updater());
  updater_->register_commands(router_);

  // 4. The voice service state.
  voice_ = std::make_unique<voice::Service>(bridge_, pool_, resource_folder(), data_folder);

  // 5. The set-up step, then the command table.
  set_up();
  register_command_table();

  windows_->open(main_window_plan());
  updater_->tidy_install();
  stop_signals_ = std::make_unique<shell::StopSignals>([this] { shut_down(); });
  session_end_ = std::make_unique<shell::SessionEnd>(config::kIdentifier, [this] { shut_down(); });
  return Start::Running;
}

void Application::set_up() {
  crash_settings_.data_folder = shell::data_folder(config::kIdentifier);
  crash_settings_.product = {config::kProductName, config::kVersion};
  if (crash_settings_.data_folder) {
    crash_settings_.last_run_ended_abnormally = crash::mark_running(*crash_settings_.data_folder);
  }
  crash::install_hook(crash_settings_);
}

void Application::register_command_table() {
  file_export::register_commands(router_, pool_);
  crash::register_commands(router_, crash_settings_);
  register_unsaved_edit_commands(router_, pool_, crash_settings_.data_folder);
  voice_->register_commands(router_);
  // A command the table does not know would be refused to every window, and
  // a row without its command is a surface nobody answers: both are faults of
  // this build, found at its first start.
  if (const auto checked = check_registered(router_); !checked.ok())
    throw std::runtime_error(checked.error());
  enforce_command_table(router_);
}

void Application::run() { shell::run_event_loop(); }

void Application::shut_down() {
  if (shutting_down_) return;
  shutting_down_ = true;
  // Without its main window the window set is ending already (an overlay
  // may still be writing its place); the bound holds either way.
  if (shell::Window* main = windows_->find(kMainWindow)) main->request_close();
  shell::quit_event_loop_after(kShutdownBudget);
}

void Application::bring_main_to_front() {
  shell::Window* main = windows_ ? windows_->find(kMainWindow) : nullptr;
  if (!main) return;
  main->unminimize();
  main->show();
  main->focus();
}

update::Updater Application::make_updater() {
  update::UpdaterSettings settings{
      options_.update_endpoint.value_or(config::kUpdaterEndpoint),
      options_.update_public_key.value_or(config::kUpdaterPublicKey),
      options_.update_endpoint.has_value(),
      config::kVersion,
      shell::executable_path().value_or(std::filesystem::path()),
      shell::data_folder(config::kIdentifier).value_or(std::filesystem::temp_directory_path()) /
          "updates"};
  update::UpdaterPlatform platform{
      [this](std::filesystem::path program, const ipc::Reply& reply) {
        shell::run_on_main([this, program = std::move(program), reply] {
          if (const auto error = restart(program)) return reply.fail(*error);
          reply.ok();
        });
      },
      [this](std::string window, std::filesystem::path package, const ipc::Reply& reply) {
        shell::run_on_main([this, window = std::move(window), package = std::move(package), reply] {
          if (const auto error = shell::open_with_default_program(windows_->find(window), package))
            return reply.fail("cannot open the update package: " + *error);
          reply.ok();
        });
      },
      unpack_with_tar};
  return update::Updater(std::move(settings), std::move(platform), pool_);
}

std::optional<std::string> Application::restart(std::optional<std::filesystem::path> program) {
  // The new process must find the guard free, or it would only knock on ours,
  // and no running mark, or it would take this run for a crash.
  instance_.reset();
  if (crash_settings_.data_folder) crash::clear_running_mark(*crash_settings_.data_folder);
  const auto error =
      program ? shell::start_program(*program, arguments_) : shell::start_program_again(arguments_);
  if (error) {
    if (crash_settings_.data_folder)
      static_cast<void>(crash::mark_running(*crash_settings_.data_folder));
    auto claim =
        shell::SingleInstance::claim(config::kIdentifier, [this] { bring_main_to_front(); });
    instance_ = std::move(claim.guard);
    return "cannot start the program again: " + *error;
  }
  shell::quit_event_loop_soon();  // after the answer to process:restart
  return std::nullopt;
}

}  // namespace app
