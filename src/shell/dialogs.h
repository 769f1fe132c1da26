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
//
// GTK's folder chooser takes no typed answer from the keyboard (a typed
// folder is opened, not chosen), so end-to-end tests cannot answer it as they
// answer the others. When the environment names a folder in
// SP_TEST_FOLDER_ANSWER, a folder dialog answers with it at once instead.
void show_open_dialog(Window* parent, const OpenDialogOptions& options,
                      std::function<void(std::vector<std::string>)> done);
void show_save_dialog(Window* parent, const SaveDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done);

}  // namespace shell
