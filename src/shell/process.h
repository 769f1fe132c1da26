#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// The running program's executable file; nothing when the system will not say.
std::optional<std::filesystem::path> executable_path();

// Starts a new process of this program with `arguments` (the program name
// not included) and does not wait for it. Answers the failure text, if any.
std::optional<std::string> start_program_again(const std::vector<std::string>& arguments);

}  // namespace shell
