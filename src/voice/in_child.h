#pragma once
// Loads a speech model where a fault of its library cannot end the program:
// in a short-lived child process. On Linux that is a forked copy of this
// process; on Windows, which has no fork, this program's own executable
// started again, which answers through answer_model_probe().
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace voice {

enum class Provider : std::uint8_t { pocketsphinx, vosk };

// A model folder as one provider loads it.
struct ModelFiles {
  Provider provider;
  std::filesystem::path folder;   // PocketSphinx: the acoustic model's folder
  std::filesystem::path library;  // Vosk: its library file
};

// How long a model may take to load there: a large model on a slow disk.
constexpr std::chrono::milliseconds model_load_limit = std::chrono::seconds(60);

// True when the model loaded in a child process. A crash, an exit() of the
// library's own or a hang beyond `limit` in there ends only the child and
// counts as false.
bool loads_in_child(const ModelFiles& model, std::chrono::milliseconds limit);

// The first call of main() in every program that loads speech models: when
// this process was started as a model probe, it loads the model and answers
// the exit code to end with (0: it loaded); otherwise nothing.
std::optional<int> answer_model_probe(int argc, char** argv);

}  // namespace voice
