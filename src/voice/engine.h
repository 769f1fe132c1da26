#pragma once
// The speech engine binding: finds the model folders, loads each language's
// model once, and builds grammar recognisers limited to a script's words.
// Two providers sit behind the same operations, chosen per model folder by
// what it contains: a Vosk model (the Vosk library, loaded at run time) or a
// PocketSphinx model (acoustic model in am/ plus a pronunciation dictionary).
// Spanish without a model folder of its own is heard through the English
// PocketSphinx acoustic model (see engine_sphinx.h).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "voice/normalize.h"
#include "voice/result.h"

namespace voice {

// One result of feeding a chunk: the text so far (partial) or of the
// utterance that just ended (final).
struct Recognition {
  std::string text;
  bool final = false;
};

// The script tokens around the reader's place (the aligner's window; they
// stay valid for the voice run) and the one the reader should say next.
struct Expected {
  std::span<const ScriptToken> window;
  std::size_t next = 0;  // index into window; window.size() past its end
  // The noise stage finds the room noisy: stray words are likelier than in a
  // quiet room, and a recogniser may listen more narrowly.
  bool noisy_room = false;
};

// A grammar recogniser for one language of one voice run; used by one thread.
class Recogniser {
 public:
  virtual ~Recogniser() = default;
  virtual Recognition recognise(std::span<const std::int16_t> samples) = 0;
  // Where the reader is, told before every chunk; a recogniser that listens
  // along the script builds its next utterance's grammar from it, others need not look.
  virtual void expect(const Expected& /*expected*/) {}
};

// Set from another thread to give up a recogniser build under way: a grammar
// of a whole book's words takes long to build.
using StopFlag = std::atomic<bool>;

// The text of a build given up because its StopFlag was set.
inline constexpr const char* build_stopped = "recogniser build stopped";

// A loaded speech model, shared read-only by the recognisers built from it.
class Model {
 public:
  virtual ~Model() = default;
  // The grammar is built from the script's vocabulary: its words, or the
  // words in reading order, whichever the provider follows better.
  virtual Result<std::unique_ptr<Recogniser>> new_recogniser(float sample_rate,
                                                             const Vocabulary& vocabulary,
                                                             const StopFlag& stop) const = 0;
};

class VoskLibrary;

class Engine {
  static inline const StopFlag never_stopped{false};

 public:
  // resource_folder holds vosk/ (the Vosk library) and the built-in
  // models/<code>/. user_folder, when given, is the per-user data folder: its
  // models/<code>/ are the user's own additions and win over the built-in
  // ones, so a language can be added without writing to the program's folder.
  explicit Engine(std::filesystem::path resource_folder,
                  std::optional<std::filesystem::path> user_folder = std::nullopt);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Where the language's model is read from: the user's folder when it holds
  // one, else the built-in one.
  std::filesystem::path model_folder(Language lang) const;

  // Nothing when at least one language has a usable model; otherwise the
  // reason the first language (en, then es) cannot be used.
  std::optional<std::string> models_available();

  // The language's model, loaded on first use and kept for the engine's life.
  Result<std::shared_ptr<const Model>> model_for(Language lang);

  static Result<std::unique_ptr<Recogniser>> new_recogniser(const Model& model, float sample_rate,
                                                            const Vocabulary& vocabulary,
                                                            const StopFlag& stop = never_stopped);
  static Recognition recognise(Recogniser& recogniser, std::span<const std::int16_t> samples);

 private:
  Result<std::shared_ptr<const Model>> load_model(Language lang);
  Result<std::shared_ptr<VoskLibrary>> vosk_library();

  std::string missing_model(Language lang) const;
  // The PocketSphinx English model a Spanish script is heard through when
  // no Spanish model was added: the user's English one if it is one, else the built-in one.
  std::optional<std::filesystem::path> english_sphinx_folder() const;

  std::filesystem::path resource_folder_;
  std::optional<std::filesystem::path> user_folder_;
  std::once_flag vosk_once_;
  std::optional<Result<std::shared_ptr<VoskLibrary>>> vosk_;
  std::mutex cache_mutex_;  // held for a whole load: the same model never loads twice at once
  std::map<Language, std::shared_ptr<const Model>> cache_;
};

// The grammar as the Vosk library takes it: a JSON array of the words, no spaces.
std::string grammar_json(const std::vector<std::string>& grammar);

// The text of a result member ("text" or "partial"); empty when the result is
// not JSON or the member is missing or not a text.
std::string result_member(const char* json, const char* member);

// The marker a grammar ends with, for speech outside the script's words.
inline constexpr const char* unknown_word = "[unk]";

}  // namespace voice
