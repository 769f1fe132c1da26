#pragma once
// The voice tool's subcommands. Each lives in its own <name>_command.cpp and
// is listed once below; adding one is one line in that list.
#include <iosfwd>
#include <span>
#include <string>

namespace voice_tool {

struct Io {
  std::istream& in;
  std::ostream& out;
};

// args: what follows the subcommand's name. Returns the exit status; bad
// input throws BadInput (voice_json.h), which main reports with status 2.
using Subcommand = int (*)(std::span<const std::string> args, Io io);

}  // namespace voice_tool

// X(name, usage line)
#define VOICE_TOOL_SUBCOMMANDS(X)                                                                  \
  X(tokens, "tokens < words.json          vocabularies and tokens of a voice_start word list")     \
  X(align,                                                                                         \
    "align [--rule=mended|described] < transcript.jsonl   recogniser results through the aligner") \
  X(replay,                                                                                        \
    "replay --words FILE.json [--start-word N] [--gate G] [--realtime] "                           \
    "[--noise-suppression on|off] [--resources DIR] AUDIO.wav")                                    \
  X(listen,                                                                                        \
    "listen [--seconds N] [--device NAME]   capture figures: chunks, drops, longest callback")
