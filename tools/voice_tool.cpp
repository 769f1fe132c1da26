// voice-tool: runs the voice-follow pipeline without a microphone, for tests,
// benchmarks and anyone asking why a script did not follow.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "subcommands.h"
#include "voice/in_child.h"
#include "voice_json.h"

namespace voice_tool {
#define DECLARE(name, usage) int name##_command(std::span<const std::string> args, Io io);
VOICE_TOOL_SUBCOMMANDS(DECLARE)
#undef DECLARE
}  // namespace voice_tool

namespace {

struct Entry {
  std::string_view name;
  voice_tool::Subcommand run;
  std::string_view usage;
};

constexpr Entry entries[] = {
#define ENTRY(name, usage) {#name, voice_tool::name##_command, usage},
    VOICE_TOOL_SUBCOMMANDS(ENTRY)
#undef ENTRY
};

int usage() {
  std::cerr << "usage: voice-tool <subcommand> [arguments]\n";
  for (const auto& entry : entries) std::cerr << "  voice-tool " << entry.usage << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Started as the child process that first loads a speech model: nothing else.
  if (const auto code = voice::answer_model_probe(argc, argv)) return *code;
#ifdef _WIN32
  // JSON lines end in "\n" on every platform: no text-mode translation.
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
#endif
  if (argc < 2) return usage();
  const std::string_view name = argv[1];
  for (const auto& entry : entries) {
    if (entry.name != name) continue;
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
      return entry.run(args, {std::cin, std::cout});
    } catch (const voice_tool::BadInput& error) {
      std::cout.flush();
      std::cerr << "voice-tool " << name << ": " << error.what() << "\n";
      return 2;
    }
  }
  std::cerr << "voice-tool: unknown subcommand '" << name << "'\n";
  return usage();
}
