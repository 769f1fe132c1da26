#include "voice/engine_vosk.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>

namespace voice {

namespace {

#ifdef _WIN32
std::string system_error_text(DWORD code) {
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = text ? text : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Dependencies are searched beside the library first; no error dialog may
// interrupt the user while it loads.
void* open_library(const std::filesystem::path& file, std::string& error) {
  DWORD previous = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous);
  HMODULE handle = LoadLibraryExW(
      file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  const DWORD code = GetLastError();
  SetThreadErrorMode(previous, nullptr);
  if (!handle) error = system_error_text(code);
  return reinterpret_cast<void*>(handle);
}
void close_library(void* handle) { FreeLibrary(reinterpret_cast<HMODULE>(handle)); }
void* find_symbol(void* handle, const char* name, std::string& error) {
  auto* symbol = reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
  if (!symbol) error = system_error_text(GetLastError());
  return symbol;
}
#else
std::string loader_error() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}
void* open_library(const std::filesystem::path& file, std::string& error) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) error = loader_error();
  return handle;
}
void close_library(void* handle) { dlclose(handle); }
void* find_symbol(void* handle, const char* name, std::string& error) {
  dlerror();
  void* symbol = dlsym(handle, name);
  if (!symbol) error = loader_error();
  return symbol;
}
#endif

template <class Fn>
bool resolve(void* handle, const char* name, Fn& slot, std::string& error) {
  std::string reason;
  void* symbol = find_symbol(handle, name, reason);
  if (!symbol) {
    error = std::string(name) + ": " + reason;
    return false;
  }
  slot = reinterpret_cast<Fn>(symbol);
  return true;
}

// The path as the library's narrow-string interface can open it.
Result<std::string> model_path_text(const std::filesystem::path& folder) {
#ifdef _WIN32
  const auto utf8 = [](const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
  };
  std::string text = utf8(folder);
  if (text.rfind("\\\\?\\UNC\\", 0) == 0) {
    text = "\\\\" + text.substr(8);
  } else if (text.rfind("\\\\?\\", 0) == 0) {
    text = text.substr(4);
  }
  const auto ascii = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  if (!ascii(text)) {
    wchar_t buffer[1024];
    const DWORD length = GetShortPathNameW(folder.c_str(), buffer, 1024);
    std::string short_text;
    if (length >= 1 && length <= 1023) {
      short_text = utf8(std::filesystem::path(std::wstring(buffer, length)));
    }
    if (short_text.empty() || !ascii(short_text)) {
      return Error{"the speech model folder has characters the speech engine can't read: " + text};
    }
    text = short_text;
  }
#else
  // Linux file names are bytes; the library opens them as they are.
  std::string text = folder.string();
#endif
  if (const auto nul = text.find('\0'); nul != std::string::npos) {
    return Error{"nul byte found in provided data at position: " + std::to_string(nul)};
  }
  return text;
}

class VoskRecogniserImpl final : public Recogniser {
 public:
  VoskRecogniserImpl(std::shared_ptr<VoskLibrary> library, std::shared_ptr<VoskModel> model,
                     VoskRecognizer* handle)
      : library_(std::move(library)), model_(std::move(model)), handle_(handle) {}
  ~VoskRecogniserImpl() override { library_->functions().recognizer_free(handle_); }
  VoskRecogniserImpl(const VoskRecogniserImpl&) = delete;
  VoskRecogniserImpl& operator=(const VoskRecogniserImpl&) = delete;

  Recognition recognise(std::span<const std::int16_t> samples) override {
    const auto& f = library_->functions();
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
  // half-way; a stop is looked at before it.
  Result<std::unique_ptr<Recogniser>> new_recogniser(float sample_rate,
                                                     const std::vector<std::string>& grammar,
                                                     const StopFlag& stop) const override {
    if (stop.load()) return Error{build_stopped};
    const std::string text = grammar_json(grammar);
    if (const auto nul = text.find('\0'); nul != std::string::npos) {
      return Error{"nul byte found in provided data at position: " + std::to_string(nul)};
    }
    VoskRecognizer* handle =
        library_->functions().recognizer_new_grm(handle_.get(), sample_rate, text.c_str());
    if (!handle) return Error{"could not start speech recogniser"};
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
  std::string reason;
  void* handle = open_library(file, reason);
  if (!handle) return Error{file.string() + ": " + reason};
  auto library = std::make_shared<VoskLibrary>(Key{}, handle);
  Functions& f = library->functions_;
  std::string error;
  if (!resolve(handle, "vosk_set_log_level", f.set_log_level, error)) return Error{error};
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

VoskLibrary::~VoskLibrary() { close_library(handle_); }

Result<std::shared_ptr<const Model>> load_vosk_model(std::shared_ptr<VoskLibrary> library,
                                                     const std::filesystem::path& folder) {
  auto path = model_path_text(folder);
  if (!path.ok()) return Error{path.error()};
  VoskModel* handle = library->functions().model_new(path.value().c_str());
  if (!handle) return Error{"could not load speech model " + path.value()};
  auto free_model = library->functions().model_free;
  std::shared_ptr<VoskModel> shared(handle, [library, free_model](VoskModel* m) { free_model(m); });
  return std::shared_ptr<const Model>(
      std::make_shared<VoskModelImpl>(std::move(library), std::move(shared)));
}

}  // namespace voice
