#pragma once
// Windows command lines: one wide string that the started program splits
// into its words again.
#include <string>
#include <vector>

namespace shell {

// The command line that CommandLineToArgvW (and the C runtime) splits back
// into exactly `words`, the program's path first.
std::wstring command_line(const std::vector<std::wstring>& words);

// This process's own command line in words, the program first: wide, so no
// letter is lost to the ANSI code page `argv` is spelled in.
std::vector<std::wstring> own_command_line();

}  // namespace shell
