/*
 * Wraps the Vosk shared library, loaded at run time, as the engine's Model and Recogniser types.
 * VoskLibrary::load opens the file and fills a table of function pointers. load_vosk_model first
 * proves in a child process that the folder loads, then loads it here and wraps the handle.
 * Library, model and recogniser are shared by shared_ptr, so the library stays loaded and the
 * model stays alive until the last recogniser is freed. vosk_model_loads is the plain load the
 * child runs.
 */
#include "voice/engine_vosk.h"

#include "shell/native_library.h"
#include "voice/in_child.h"

namespace voice {

namespace {

// On failure `slot` is left untouched and `error` takes the loader's text, so a chain of calls
// joined by && stops at the first missing function and reports that one.
template <class Fn>
bool resolve(const shell::NativeLibrary& library, const char* name, Fn& slot, std::string& error) {
  auto symbol = library.symbol<Fn>(name);
  if (!symbol.ok()) {
    error = symbol.error();
    return false;
  }
  slot = symbol.value();
  return true;
}

// The path as the library's narrow-string interface can open it.
Result<std::string> model_path_text(const std::filesystem::path& folder) {
  // narrow_path gives no value when the folder can't be spelled in the narrow encoding; the error
  // then shows the UTF-8 spelling instead.
  auto text = shell::narrow_path(folder);
  if (!text) {
    const std::u8string readable = folder.u8string();
    return Error{"the speech model folder has characters the speech engine can't read: " +
                 std::string(readable.begin(), readable.end())};
  }
  // An embedded nul would cut the path short at c_str(), so the library would be given a different
  // folder.
  if (const auto nul = text->find('\0'); nul != std::string::npos) {
    return Error{"nul byte found in provided data at position: " + std::to_string(nul)};
  }
  return *text;
}

class VoskRecogniserImpl final : public Recogniser {
 public:
  VoskRecogniserImpl(std::shared_ptr<VoskLibrary> library, std::shared_ptr<VoskModel> model,
                     VoskRecognizer* handle)
      : library_(std::move(library)), model_(std::move(model)), handle_(handle) {}
  // Freed through the library's own function table; holding library_ keeps that table loaded until
  // this point.
  ~VoskRecogniserImpl() override { library_->functions().recognizer_free(handle_); }
  VoskRecogniserImpl(const VoskRecogniserImpl&) = delete;
  VoskRecogniserImpl& operator=(const VoskRecogniserImpl&) = delete;

  Recognition recognise(std::span<const std::int16_t> samples) override {
    const auto& f = library_->functions();
    // A return of 1 means the library closed an utterance, so its final result's "text" member is
    // reported as finished; any other value reports the running "partial" text as unfinished.
    const int status = f.recognizer_accept_waveform_s(
        handle_, reinterpret_cast<const short*>(samples.data()), static_cast<int>(samples.size()));
    if (status == 1) return {result_member(f.recognizer_result(handle_), "text"), true};
    return {result_member(f.recognizer_partial_result(handle_), "partial"), false};
  }

 private:
  std::shared_ptr<VoskLibrary> library_;
  std::shared_ptr<VoskModel> model_;  // the recogniser reads it until freed
  VoskRecognizer* handle_;
};

class VoskModelImpl final : public Model {
 public:
  VoskModelImpl(std::shared_ptr<VoskLibrary> library, std::shared_ptr<VoskModel> handle)
      : library_(std::move(library)), handle_(std::move(handle)) {}

  // The library builds its grammar in one call, which cannot be given up
  // half-way; a stop is looked at before it. The grammar is the vocabulary
  // followed by the "[unk]" marker.
  Result<std::unique_ptr<Recogniser>> new_recogniser(float sample_rate,
                                                     const Vocabulary& vocabulary,
                                                     const StopFlag& stop) const override {
    if (stop.load()) return Error{build_stopped};
    std::vector<std::string> grammar = vocabulary.words();
    // The trailing marker gives speech outside the vocabulary something to match, instead of
    // forcing it onto a vocabulary word.
    grammar.emplace_back(unknown_word);
    const std::string text = grammar_json(grammar);
    // c_str() would end the grammar text at a nul, so the library would get a shortened word list.
    if (const auto nul = text.find('\0'); nul != std::string::npos) {
      return Error{"nul byte found in provided data at position: " + std::to_string(nul)};
    }
    VoskRecognizer* handle =
        library_->functions().recognizer_new_grm(handle_.get(), sample_rate, text.c_str());
    if (!handle) return Error{"could not start speech recogniser"};
    // The recogniser takes its own share of the model handle, so the model outlives every
    // recogniser built on it.
    return std::unique_ptr<Recogniser>(
        std::make_unique<VoskRecogniserImpl>(library_, handle_, handle));
  }

 private:
  std::shared_ptr<VoskLibrary> library_;
  std::shared_ptr<VoskModel> handle_;
};

}  // namespace

std::filesystem::path vosk_library_file(const std::filesystem::path& resource_folder) {
#ifdef _WIN32
  return resource_folder / "vosk" / "libvosk.dll";
#else
  return resource_folder / "vosk" / "libvosk.so";
#endif
}

Result<std::shared_ptr<VoskLibrary>> VoskLibrary::load(const std::filesystem::path& file) {
  auto opened = shell::NativeLibrary::open(file);
  if (!opened.ok()) return Error{opened.error()};
  auto library = std::make_shared<VoskLibrary>(Key{}, std::move(opened.value()), file);
  const shell::NativeLibrary& handle = library->library_;
  Functions& f = library->functions_;
  std::string error;
  if (!resolve(handle, "vosk_set_log_level", f.set_log_level, error)) return Error{error};
  // Turned off straight after it resolves, before any other call can make the library log.
  f.set_log_level(-1);
  const bool all =
      resolve(handle, "vosk_model_new", f.model_new, error) &&
      resolve(handle, "vosk_model_free", f.model_free, error) &&
      resolve(handle, "vosk_recognizer_new_grm", f.recognizer_new_grm, error) &&
      resolve(handle, "vosk_recognizer_accept_waveform_s", f.recognizer_accept_waveform_s, error) &&
      resolve(handle, "vosk_recognizer_result", f.recognizer_result, error) &&
      resolve(handle, "vosk_recognizer_partial_result", f.recognizer_partial_result, error) &&
      resolve(handle, "vosk_recognizer_free", f.recognizer_free, error);
  if (!all) return Error{error};  // the library is unloaded with `library`
  return library;
}

Result<std::shared_ptr<const Model>> load_vosk_model(std::shared_ptr<VoskLibrary> library,
                                                     const std::filesystem::path& folder) {
  auto path = model_path_text(folder);
  if (!path.ok()) return Error{path.error()};
  // The same message serves a failed probe and a failed load here.
  const auto failed = Error{"could not load speech model " + path.value()};
  // A damaged folder that aborts or asks for huge memory ends only the child; model_load_limit
  // bounds the wait, and a child that runs past it counts as failed.
  if (!loads_in_child({Provider::vosk, folder, library->file()}, model_load_limit)) return failed;
  VoskModel* handle = library->functions().model_new(path.value().c_str());
  if (!handle) return failed;
  auto free_model = library->functions().model_free;
  // The deleter holds `library`, so the library can't be unloaded before model_free runs on the
  // last release.
  std::shared_ptr<VoskModel> shared(handle, [library, free_model](VoskModel* m) { free_model(m); });
  return std::shared_ptr<const Model>(
      std::make_shared<VoskModelImpl>(std::move(library), std::move(shared)));
}

bool vosk_model_loads(const std::filesystem::path& library, const std::filesystem::path& folder) {
  // The library is loaded fresh here, and the test model is freed at once; the library unloads
  // when `loaded` goes out of scope.
  auto loaded = VoskLibrary::load(library);
  auto path = model_path_text(folder);
  if (!loaded.ok() || !path.ok()) return false;
  const auto& f = loaded.value()->functions();
  VoskModel* model = f.model_new(path.value().c_str());
  if (!model) return false;
  f.model_free(model);
  return true;
}

}  // namespace voice
