#include "shell/win/command_line.h"

#include <windows.h>
// shellapi.h uses the types windows.h declares.
#include <shellapi.h>

namespace shell {
namespace {

// One word quoted the way CommandLineToArgvW reads it back: backslashes are
// literal except in front of a quote, where they are doubled.
std::wstring quoted(const std::wstring& word) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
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

std::wstring command_line(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const auto& word : words) {
    if (!line.empty()) line += L' ';
    line += quoted(word);
  }
  return line;
}

std::vector<std::wstring> own_command_line() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return {};
  std::vector<std::wstring> out(words, words + count);
  LocalFree(words);
  return out;
}

}  // namespace shell
