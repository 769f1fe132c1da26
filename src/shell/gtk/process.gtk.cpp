/*
 * Finds this program's executable and starts programs by GLib spawning: start_program launches
 * without waiting and reports only spawn failures, while run_program waits, drops standard output
 * and keeps standard error to explain a failed exit. Each returns nothing on success and an error
 * text otherwise.
 */
#include "shell/process.h"

#include <glib.h>

namespace shell {
namespace {

// argv for GLib: the program, the arguments, a final null. The texts stay
// owned by `words`.
std::vector<char*> argument_vector(std::string& program, std::vector<std::string>& words) {
  // The pointers stay valid only while program and words live unchanged, so callers keep both
  // alive until the spawn returns.
  std::vector<char*> argv{program.data()};
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// Frees the error after copying its message; a null error gives the fallback text.
std::string message_of(GError* error) {
  std::string text = error ? error->message : "unknown failure";
  g_clear_error(&error);
  return text;
}

}  // namespace

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable;
}

std::optional<std::string> start_program_again(const std::vector<std::string>& arguments) {
  // The link itself still starts this program when it cannot be read.
  return start_program(executable_path().value_or("/proc/self/exe"), arguments);
}

std::optional<std::string> start_program(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments) {
  std::string executable = program.string();
  // Copies, because argv needs writable char pointers.
  std::vector<std::string> words = arguments;
  auto argv = argument_vector(executable, words);
  GError* error = nullptr;
  if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                    &error)) {
    return std::nullopt;
  }
  return message_of(error);
}

std::optional<std::string> run_program(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments) {
  std::string executable = program.string();
  std::vector<std::string> words = arguments;
  auto argv = argument_vector(executable, words);
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  // G_SPAWN_SEARCH_PATH lets a bare program name be found on PATH, which start_program does not
  // do.
  if (!g_spawn_sync(nullptr, argv.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                    nullptr, nullptr, nullptr, &errors, &status, &error)) {
    return message_of(error);
  }
  std::string output = errors ? errors : "";
  g_free(errors);
  if (g_spawn_check_wait_status(status, &error)) return std::nullopt;
  const std::string reason = message_of(error);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  // After trailing newlines are trimmed, the wait-status reason stands alone when standard error
  // was empty, else ': ' and the error text follow it.
  return output.empty() ? reason : reason + ": " + output;
}

}  // namespace shell
