#include "shell/process.h"

#include <windows.h>

namespace shell {
namespace {

// One argument quoted the way CommandLineToArgvW reads it back: backslashes
// are literal except in front of a quote, where they are doubled.
std::wstring quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

std::optional<std::filesystem::path> executable_path() {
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
  std::wstring command_line = quoted(program.wstring());
  for (const auto& argument : arguments) {
    const std::filesystem::path wide(std::u8string(argument.begin(), argument.end()));
    command_line += L" " + quoted(wide.wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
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
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::nullopt;
}

std::optional<std::string> run_program(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments) {
  PROCESS_INFORMATION process{};
  if (auto error = create_process(program, arguments, process)) return error;
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (code != 0) return "ended with exit code " + std::to_string(code);
  return std::nullopt;
}

}  // namespace shell
