#pragma once
// Shared by the voice tests: the repository's paths, scratch folders and
// readings synthesised by Festival (tests/voice_data/say.sh) or, in Spanish,
// eSpeak NG (say_es.py). Windows cannot run the readers: there the readings
// listed in readings.txt are synthesised at build time into SP_READINGS_DIR.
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
  // ctest sets it to the repository root; on Windows a path without a drive
  // is not one the loader takes, so it gets the current one.
  return std::filesystem::absolute(dir ? dir : ".");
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

// Makes `link` show the file `target`: a symbolic link; on Windows, where the
// C++ library makes none, a hard link (or a copy on another volume).
inline void link_file(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
  std::error_code ec;
  std::filesystem::create_hard_link(target, link, ec);
  if (ec) std::filesystem::copy_file(target, link);
#else
  std::filesystem::create_symlink(target, link);
#endif
}

// Makes `link` show the folder `target`: a symbolic link; on Windows a new
// folder tree whose files are linked one by one.
inline void link_folder(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
  std::filesystem::create_directories(link);
  for (const auto& entry : std::filesystem::directory_iterator(target)) {
    const auto name = link / entry.path().filename();
    if (entry.is_directory())
      link_folder(entry.path(), name);
    else
      link_file(entry.path(), name);
  }
#else
  std::filesystem::create_directory_symlink(target, link);
#endif
}

// Lays out a resource folder in `into` whose English speech model is the
// real one with `damaged` (a file of its acoustic model) cut to half its
// size; every other file is a link to the original.
inline void damaged_model(const std::filesystem::path& into, const std::string& damaged) {
  namespace fs = std::filesystem;
  const fs::path original = resources() / "models" / "en";
  const fs::path copy = into / "models" / "en";
  fs::create_directories(copy / "am");
  for (const auto& entry : fs::directory_iterator(original)) {
    if (entry.is_regular_file()) link_file(entry.path(), copy / entry.path().filename());
  }
  for (const auto& entry : fs::directory_iterator(original / "am")) {
    const fs::path target = copy / "am" / entry.path().filename();
    if (entry.path().filename() != damaged) {
      link_file(entry.path(), target);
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

inline std::vector<SpokenWord> read_timings(const std::filesystem::path& timings) {
  std::vector<SpokenWord> words;
  std::ifstream in(timings);
  std::string line;
  while (std::getline(in, line)) {
    const auto row = nlohmann::json::parse(line);
    words.push_back({row["word"].get<std::string>(), row["end_ms"].get<int>()});
  }
  return words;
}

#ifdef _WIN32
// The reading of `text` made at build time: line N of readings.txt ("en" or
// "es", a space, the text) was synthesised into reading-N.wav and its timings.
inline std::vector<SpokenWord> say(const std::string& text, const std::filesystem::path& wav,
                                   Voice voice = Voice::english) {
  const auto trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
  const std::string wanted = (voice == Voice::spanish ? "es " : "en ") + trimmed;
  std::ifstream list(source_dir() / "tests/voice_data/readings.txt");
  int index = 0;
  for (std::string line; std::getline(list, line); ++index) {
    if (line != wanted) continue;
    const std::filesystem::path made =
        std::filesystem::path(SP_READINGS_DIR) / ("reading-" + std::to_string(index) + ".wav");
    std::filesystem::copy_file(made, wav);
    return read_timings(made.string() + ".words");
  }
  std::fprintf(stderr, "no reading made at build time for \"%s\": add it to readings.txt\n",
               wanted.c_str());
  return {};
}
#else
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
  if (std::system(command.c_str()) != 0) return {};
  return read_timings(timings);
}
#endif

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
