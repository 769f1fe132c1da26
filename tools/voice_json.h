#pragma once
// JSON shared by the voice tool's subcommands: the script words of a
// voice_start request in, one update line out.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "voice/aligner.h"
#include "voice/normalize.h"

namespace voice_tool {

// Input that the tool cannot use; main prints its text as one line and exits with 2.
class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses one line or document; BadInput (naming `what`) when it is not JSON.
nlohmann::json parse_json(const std::string& text, const std::string& what);

// The `words` array of a voice_start request: text and lang required, lang
// "en" or "es", sentence_start optional.
std::vector<voice::ScriptWord> script_words(const nlohmann::json& words);

// {"t": …, "word": …, "confidence": …, "state": …, "wpm": …}
nlohmann::ordered_json update_json(std::uint64_t t, const voice::VoiceUpdate& update);

// Compact JSON with a space after every ":" and "," between tokens: one record per line.
std::string json_line(const nlohmann::ordered_json& value);

}  // namespace voice_tool
