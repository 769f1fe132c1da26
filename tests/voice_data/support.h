#pragma once
// Shared by the voice tests: the repository's paths, scratch folders and
// readings synthesised by Festival (tests/voice_data/say.sh) or, in Spanish,
// eSpeak NG (say_es.py).
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/files.h"

namespace voice_test {

inline std::filesystem::path source_dir() {
  const char* dir = std::getenv("SP_SOURCE_DIR");
  return dir ? dir : ".";  // ctest sets it to the repository root
}

inline std::filesystem::path resources() { return source_dir() / "resources"; }

#ifdef _WIN32
// No mkdtemp there: the core tests' own fresh folder.
using ScratchDir = test_support::TempDir;
#else
// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sp-voice-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
#endif

// Lays out a resource folder in `into` whose English speech model is the
// real one with `damaged` (a file of its acoustic model) cut to half its
// size; every other file is a link to the original.
inline void damaged_model(const std::filesystem::path& into, const std::string& damaged) {
  namespace fs = std::filesystem;
  const fs::path original = resources() / "models" / "en";
  const fs::path copy = into / "models" / "en";
  fs::create_directories(copy / "am");
  for (const auto& entry : fs::directory_iterator(original)) {
    if (entry.is_regular_file()) fs::create_symlink(entry.path(), copy / entry.path().filename());
  }
  for (const auto& entry : fs::directory_iterator(original / "am")) {
    const fs::path target = copy / "am" / entry.path().filename();
    if (entry.path().filename() != damaged) {
      fs::create_symlink(entry.path(), target);
      continue;
    }
    fs::copy_file(entry.path(), target);
    fs::resize_file(target, fs::file_size(target) / 2);
  }
}

struct SpokenWord {
  std::string word;
  int end_ms = 0;
};

// Who reads a test's text aloud: Festival in English, eSpeak NG in Spanish.
enum class Voice { english, spanish };

// Synthesises `text` into `wav`; the written words with the time each ends.
inline std::vector<SpokenWord> say(const std::string& text, const std::filesystem::path& wav,
                                   Voice voice = Voice::english) {
  const auto timings = wav.string() + ".words";
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  const char* reader = voice == Voice::spanish ? "say_es.py" : "say.sh";
  const std::string command = (source_dir() / "tests/voice_data" / reader).string() + " " + quoted +
                              " '" + wav.string() + "' > '" + timings + "'";
  std::vector<SpokenWord> words;
  if (std::system(command.c_str()) != 0) return words;
  std::ifstream in(timings);
  std::string line;
  while (std::getline(in, line)) {
    const auto row = nlohmann::json::parse(line);
    words.push_back({row["word"].get<std::string>(), row["end_ms"].get<int>()});
  }
  return words;
}

#ifndef _WIN32
// The private PulseAudio server of virtual_mic.sh, pointed at by this
// process's environment so PortAudio (ALSA's pulse plugin) captures from it.
// The server holds the read end of a pipe whose write end only this object
// holds: however the test process ends, the server ends with it.
class VirtualMic {
 public:
  VirtualMic() {
    int lifeline[2];
    if (pipe2(lifeline, O_CLOEXEC) != 0) return;
    lifeline_ = lifeline[1];  // never inherited: only this process keeps the server alive
    fcntl(lifeline[0], F_SETFD, 0);
    const std::string read_end = std::to_string(lifeline[0]);
    const std::string as_fd3 = lifeline[0] == 3 ? "" : " 3<&" + read_end + " " + read_end + "<&-";
    const std::string command = (source_dir() / "tests/voice_data/virtual_mic.sh").string() +
                                " start '" + dir_.path().string() + "'" + as_fd3;
    FILE* out = popen(command.c_str(), "r");
    close(lifeline[0]);
    if (!out) return;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
      std::string kv(line);
      if (!kv.empty() && kv.back() == '\n') kv.pop_back();
      const auto eq = kv.find('=');
      if (eq == std::string::npos) continue;
      env_.push_back(kv);
      setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    }
    ready_ = pclose(out) == 0;
  }
  ~VirtualMic() {
    const std::string command = (source_dir() / "tests/voice_data/virtual_mic.sh").string() +
                                " stop '" + dir_.path().string() + "'";
    std::system(command.c_str());
    if (lifeline_ >= 0) close(lifeline_);
  }
  VirtualMic(const VirtualMic&) = delete;
  VirtualMic& operator=(const VirtualMic&) = delete;

  bool ready() const { return ready_; }
  const std::filesystem::path& folder() const { return dir_.path(); }
  // The sound server's process id; 0 when unknown.
  pid_t server() const {
    std::ifstream in(dir_.path() / "pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  // Plays a WAV file into the virtual microphone; returns at once.
  void play(const std::filesystem::path& wav) const {
    const std::string command = "paplay '" + wav.string() + "' > /dev/null 2>&1 &";
    std::system(command.c_str());
  }

 private:
  ScratchDir dir_;
  std::vector<std::string> env_;
  int lifeline_ = -1;
  bool ready_ = false;
};
#endif

}  // namespace voice_test
