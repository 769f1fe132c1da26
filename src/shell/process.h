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

// Starts `program` with `arguments` and does not wait for it (a freshly
// installed version of this program). Answers the failure text, if any.
std::optional<std::string> start_program(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments);

// Runs `program` (a bare name is looked up in PATH) with `arguments` (an
// argument vector, never a shell line) and waits for it. Answers the failure text, if any: the
// program could not start, or it ended with a failure (its error output says why).
std::optional<std::string> run_program(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments);

}  // namespace shell
