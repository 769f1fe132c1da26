#include "shell/process.h"

#include <glib.h>

namespace shell {

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable;
}

std::optional<std::string> start_program_again(const std::vector<std::string>& arguments) {
  // The link itself still starts this program when it cannot be read.
  std::string executable = executable_path().value_or("/proc/self/exe").string();
  std::vector<std::string> words = arguments;
  std::vector<char*> argv{executable.data()};
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                    &error)) {
    return std::nullopt;
  }
  std::string text = error->message;
  g_error_free(error);
  return text;
}

}  // namespace shell
