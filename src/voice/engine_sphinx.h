#pragma once
// The built-in English provider over PocketSphinx: a model folder with the
// acoustic model in am/ and a pronunciation dictionary (*.dict) beside it.
#include <filesystem>
#include <memory>

#include "voice/engine.h"

namespace voice {

// True when the folder holds a PocketSphinx model rather than a Vosk one.
bool is_sphinx_model(const std::filesystem::path& folder);

Result<std::shared_ptr<const Model>> load_sphinx_model(const std::filesystem::path& folder);

}  // namespace voice
