#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

class Window;

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for any
};

struct OpenDialogOptions {
  bool directory = false;
  bool multiple = false;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
  std::optional<std::string> title;
};

struct SaveDialogOptions {
  std::optional<std::string> default_path;  // a file name, or a path with its folder
  std::vector<FileFilter> filters;
  std::optional<std::string> title;
};

// The system's file dialogs, modal to `parent` when given. `done` runs on the
// main thread with the chosen paths (none when cancelled). Main thread only.
void show_open_dialog(Window* parent, const OpenDialogOptions& options,
                      std::function<void(std::vector<std::string>)> done);
void show_save_dialog(Window* parent, const SaveDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done);

}  // namespace shell
