#pragma once
// The built-in providers over PocketSphinx. English: a model folder with the
// acoustic model in am/ and a pronunciation dictionary (*.dict) beside it.
// Spanish: the same English acoustic model, each script word pronounced by
// Spanish spelling rules, listening along the script's reading order.
#include <filesystem>
#include <memory>

#include "voice/engine.h"

namespace voice {

// True when a decoder builds on the acoustic model in `acoustic` (a model
// folder's am/), here in this process. PocketSphinx's loader may crash or
// call exit() on damaged files: a model not yet loaded in a child process
// (voice/in_child.h) is only tried there.
bool sphinx_decoder_builds(const std::filesystem::path& acoustic);

// True when the folder holds a PocketSphinx model rather than a Vosk one.
bool is_sphinx_model(const std::filesystem::path& folder);

Result<std::shared_ptr<const Model>> load_sphinx_model(const std::filesystem::path& folder);

// Spanish on the acoustic model of an English PocketSphinx model folder.
Result<std::shared_ptr<const Model>> load_spanish_on_sphinx(
    const std::filesystem::path& english_folder);

}  // namespace voice
