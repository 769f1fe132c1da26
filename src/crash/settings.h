#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace crash {

// The program a report speaks for: the report's first line.
struct Product {
  std::string name;
  std::string version;  // "?" in the report when empty
};

// What the crash module needs from the application. Filled once in the
// set-up step, before the first command is handled, and only read afterwards
// (so commands read it without locking).
struct Settings {
  std::optional<std::filesystem::path> data_folder;  // none: reports have nowhere to go
  Product product;
  // The run before this one left its running mark behind (see mark_running).
  bool last_run_ended_abnormally = false;
};

}  // namespace crash
