/*
 * Starts processes from UTF-8 argument lists. Each argument becomes a wide word, and the words are
 * quoted into one command line with the program's path first. CreateProcessW then starts it.
 * Starting without waiting closes both handles at once; running waits on the process handle and
 * turns a nonzero exit code into the failure text.
 */
#include "shell/process.h"

#include <windows.h>

#include "shell/win/command_line.h"

namespace shell {

std::optional<std::filesystem::path> executable_path() {
  // 32768 wide characters holds the longest extended-length path; the returned length excludes the
  // terminating null, so resize keeps the path alone.
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length == 0) return std::nullopt;
  buffer.resize(length);
  return std::filesystem::path(buffer);
}

// Creates the process; the caller owns both handles in `process`.
static std::optional<std::string> create_process(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 PROCESS_INFORMATION& process) {
  // The program's path is the child's first word; each argument's bytes are read as UTF-8 so
  // letters outside ASCII survive the change to UTF-16.
  std::vector<std::wstring> words = {program.wstring()};
  for (const auto& argument : arguments) {
    words.push_back(
        std::filesystem::path(std::u8string(argument.begin(), argument.end())).wstring());
  }
  std::wstring line = command_line(words);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // CreateProcessW may write into the command line, so it gets the writable line.data(); FALSE
  // keeps this process's handles out of the child.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return "error " + std::to_string(GetLastError());
  }
  return std::nullopt;
}

std::optional<std::string> start_program_again(const std::vector<std::string>& arguments) {
  const auto executable = executable_path();
  if (!executable) return "the program's own file cannot be found";
  return start_program(*executable, arguments);
}

std::optional<std::string> start_program(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments) {
  PROCESS_INFORMATION process{};
  if (auto error = create_process(program, arguments, process)) return error;
  // Neither handle is needed once the child runs; closing them does not stop it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::nullopt;
}

std::optional<std::string> run_program(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments) {
  PROCESS_INFORMATION process{};
  if (auto error = create_process(program, arguments, process)) return error;
  CloseHandle(process.hThread);
  // Waits with no time limit for the child to end before its exit code is read.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  // For example, a child ending with code 2 answers "ended with exit code 2".
  if (code != 0) return "ended with exit code " + std::to_string(code);
  return std::nullopt;
}

}  // namespace shell
