#pragma once
// The Vosk provider: the library, loaded at run time with its eight entry
// points, and models built from a Vosk model folder.
#include <filesystem>
#include <memory>
#include <string>

#include "shell/native_library.h"
#include "voice/engine.h"

namespace voice {

struct VoskModel;
struct VoskRecognizer;

class VoskLibrary {
 public:
  struct Functions {
    void (*set_log_level)(int) = nullptr;
    VoskModel* (*model_new)(const char*) = nullptr;
    void (*model_free)(VoskModel*) = nullptr;
    VoskRecognizer* (*recognizer_new_grm)(VoskModel*, float, const char*) = nullptr;
    int (*recognizer_accept_waveform_s)(VoskRecognizer*, const short*, int) = nullptr;
    const char* (*recognizer_result)(VoskRecognizer*) = nullptr;
    const char* (*recognizer_partial_result)(VoskRecognizer*) = nullptr;
    void (*recognizer_free)(VoskRecognizer*) = nullptr;
  };

  // Loads the library file and resolves the eight functions; the error text
  // names the file or the missing function and the loader's reason.
  static Result<std::shared_ptr<VoskLibrary>> load(const std::filesystem::path& file);

  struct Key {  // only load() makes libraries
    explicit Key() = default;
  };
  VoskLibrary(Key, shell::NativeLibrary library, std::filesystem::path file)
      : library_(std::move(library)), file_(std::move(file)) {}
  VoskLibrary(const VoskLibrary&) = delete;
  VoskLibrary& operator=(const VoskLibrary&) = delete;

  const Functions& functions() const { return functions_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  shell::NativeLibrary library_;
  std::filesystem::path file_;
  Functions functions_;
};

// The library file inside the "vosk" folder of the resource folder.
std::filesystem::path vosk_library_file(const std::filesystem::path& resource_folder);

// A model folder, after a first load in a child process (voice/in_child.h):
// the library's loader aborts on failed checks of damaged files and asks for
// whatever memory a damaged count says.
Result<std::shared_ptr<const Model>> load_vosk_model(std::shared_ptr<VoskLibrary> library,
                                                     const std::filesystem::path& folder);

// True when the library file loads and loads the model folder, here in this
// process: what the child process does.
bool vosk_model_loads(const std::filesystem::path& library, const std::filesystem::path& folder);

}  // namespace voice
