#pragma once
// The voice commands (voice_*; see app/command_table.h) and the one voice run
// they control: the "mic" capture thread and the "voice" worker thread.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ipc/blocking_pool.h"
#include "ipc/events.h"
#include "ipc/router.h"
#include "voice/audio.h"
#include "voice/engine.h"
#include "voice/worker.h"

namespace voice {

// The decoded `args` of voice_start.
struct StartArgs {
  std::optional<std::string> device;
  float gate = 0;
  std::vector<ScriptWord> words;
  std::uint64_t start_word = 0;
  bool noise_suppression = true;  // the room's noise taken out before level and recognition
  bool follow_back = false;       // a retake of an earlier sentence takes the place back
};

// Throws ipc::ArgumentError naming the field ("args.words[2].lang") and the problem.
StartArgs decode_start_args(const ipc::Args& args);

class Service {
 public:
  // resource_folder holds vosk/ and models/; user_folder, when given, the
  // user's own models/ (see Engine).
  Service(ipc::EventSink& events, ipc::BlockingPool& pool, std::filesystem::path resource_folder,
          std::optional<std::filesystem::path> user_folder = std::nullopt);
  ~Service();  // stops a running run (joins both threads)
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  void register_commands(ipc::Router& router);

 private:
  struct Run {
    std::shared_ptr<ControlQueue> control;
    std::shared_ptr<std::atomic<bool>> stop;
    std::thread worker;
    std::unique_ptr<Capture> capture;
  };

  void start(StartArgs args, const ipc::Reply& reply);
  static void stop(std::optional<Run>& run);  // under the state lock
  void stop_current();
  void send(Control message);

  ipc::EventSink& events_;
  ipc::BlockingPool& pool_;
  std::shared_ptr<Engine> engine_;  // shared with queued availability checks
  std::mutex state_mutex_;          // VoiceState: held to take, inspect, store or stop the run
  std::optional<Run> run_;
  // Start, stop, seek and gate run here one after another, in the order they
  // arrived and never on the dispatching thread; reset first on destruction.
  std::unique_ptr<ipc::BlockingPool> lane_;
};

}  // namespace voice
