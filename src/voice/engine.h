#pragma once
// The speech engine binding: finds the model folders, loads each language's
// model once, and builds grammar recognisers limited to a script's words.
// Two providers sit behind the same operations, chosen per model folder by
// what it contains: a Vosk model (the Vosk library, loaded at run time) or a
// PocketSphinx model (acoustic model in am/ plus a pronunciation dictionary).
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

// A grammar recogniser for one language of one voice run; used by one thread.
class Recogniser {
 public:
  virtual ~Recogniser() = default;
  virtual Recognition recognise(std::span<const std::int16_t> samples) = 0;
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
  // `grammar` is the vocabulary followed by the "[unk]" marker.
  virtual Result<std::unique_ptr<Recogniser>> new_recogniser(
      float sample_rate, const std::vector<std::string>& grammar, const StopFlag& stop) const = 0;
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
