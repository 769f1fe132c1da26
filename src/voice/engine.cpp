/*
 * Finds each language's model folder, loads models and builds recognisers from them. model_folder
 * prefers the user's models/<code> when it holds a model, else the built-in one. load_model uses
 * PocketSphinx when the folder has am/mdef and otherwise the Vosk library, which is loaded at most
 * once; that outcome, failure included, is kept in vosk_. model_for caches only successful loads,
 * under cache_mutex_. grammar_json and result_member turn data into and out of the Vosk library's
 * JSON.
 */
#include "voice/engine.h"

#include <nlohmann/json.hpp>

#include "voice/engine_sphinx.h"
#include "voice/engine_vosk.h"

namespace voice {

namespace {

// The order is the order models_available tries them, so a missing-model reason names en before
// es.
constexpr Language all_languages[] = {Language::en, Language::es};

// Any entry named am counts, file or folder; a filesystem error reads as absent instead of
// throwing.
bool model_present(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::exists(folder / "am", ec);
}

}  // namespace

Engine::Engine(std::filesystem::path resource_folder,
               std::optional<std::filesystem::path> user_folder)
    : resource_folder_(std::move(resource_folder)), user_folder_(std::move(user_folder)) {}
Engine::~Engine() = default;

std::filesystem::path Engine::model_folder(Language lang) const {
  const std::string code(language_code(lang));
  if (user_folder_) {
    auto own = *user_folder_ / "models" / code;
    // An empty or unreadable folder of the user's falls through to the built-in path.
    if (model_present(own)) return own;
  }
  return resource_folder_ / "models" / code;
}

std::string Engine::missing_model(Language lang) const {
  const std::string code(language_code(lang));
  std::string text = "speech model '" + code + "' is missing";
  // The user can fix it alone: the folder they own is the one to name.
  if (user_folder_)
    text += "; put the model's files in " + (*user_folder_ / "models" / code).string();
  return text;
}

Result<std::shared_ptr<VoskLibrary>> Engine::vosk_library() {
  // Loaded once; a failure is remembered and never retried.
  std::call_once(vosk_once_,
                 [this] { vosk_.emplace(VoskLibrary::load(vosk_library_file(resource_folder_))); });
  return *vosk_;
}

std::optional<std::string> Engine::models_available() {
  // When nothing is usable, a broken speech library says more than a missing folder.
  std::optional<std::string> missing, library_error;
  for (const Language lang : all_languages) {
    const auto folder = model_folder(lang);
    // The first missing language's text is kept, but any later library error outranks it. Example:
    // en missing and es a Vosk folder whose library fails gives the library error.
    if (!model_present(folder)) {
      if (!missing) missing = missing_model(lang);
      continue;
    }
    // One usable language is enough, so the loop stops at the first.
    if (is_sphinx_model(folder)) return std::nullopt;
    auto library = vosk_library();
    if (library.ok()) return std::nullopt;
    library_error = library.error();
  }
  return library_error ? library_error : missing;
}

Result<std::shared_ptr<const Model>> Engine::model_for(Language lang) {
  const std::lock_guard lock(cache_mutex_);
  if (const auto cached = cache_.find(lang); cached != cache_.end()) return cached->second;
  auto loaded = load_model(lang);
  // A failed load is not cached, so the next call tries again, unlike the library load.
  if (loaded.ok()) cache_.emplace(lang, loaded.value());
  return loaded;
}

std::optional<std::filesystem::path> Engine::english_sphinx_folder() const {
  // The user's English model comes first; when the user has none, both entries name the same
  // built-in folder.
  for (const auto& folder : {model_folder(Language::en), resource_folder_ / "models" / "en"}) {
    if (is_sphinx_model(folder)) return folder;
  }
  return std::nullopt;
}

Result<std::shared_ptr<const Model>> Engine::load_model(Language lang) {
  const auto folder = model_folder(lang);
  if (!model_present(folder)) {
    // Spanish needs no download: the English acoustic model listens for the
    // script's words as Spanish spelling says them.
    const auto english = lang == Language::es ? english_sphinx_folder() : std::nullopt;
    if (english) return load_spanish_on_sphinx(*english);
    return Error{missing_model(lang)};
  }
  if (is_sphinx_model(folder)) return load_sphinx_model(folder);
  auto library = vosk_library();
  if (!library.ok()) return Error{library.error()};
  return load_vosk_model(library.value(), folder);
}

Result<std::unique_ptr<Recogniser>> Engine::new_recogniser(const Model& model, float sample_rate,
                                                           const Vocabulary& vocabulary,
                                                           const StopFlag& stop) {
  return model.new_recogniser(sample_rate, vocabulary, stop);
}

Recognition Engine::recognise(Recogniser& recogniser, std::span<const std::int16_t> samples) {
  return recogniser.recognise(samples);
}

std::string grammar_json(const std::vector<std::string>& grammar) {
  // Invalid UTF-8 is replaced rather than thrown on: a script word never stops a run.
  return nlohmann::json(grammar).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string result_member(const char* json, const char* member) {
  if (!json) return {};
  // With exceptions off, bad JSON parses to a discarded value, which fails the object check and
  // gives empty text.
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_object()) return {};
  const auto found = parsed.find(member);
  return found != parsed.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace voice
