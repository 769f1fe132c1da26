#pragma once
// The voice commands (voice_*; see app/command_table.h) and the one voice run
// they control: the "mic" capture thread and the "voice" worker thread.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

  // The failure text of a start that a stop overtook.
  static constexpr const char* kStartCancelled = "voice start cancelled";

 private:
  struct Run {
    std::shared_ptr<ControlQueue> control;
    std::shared_ptr<std::atomic<bool>> stop;
    std::thread worker;
    std::unique_ptr<Capture> capture;
  };
  // A start whose microphone is open while its models load (a model probe may
  // take up to a minute): a stop closes the microphone at once and answers the
  // start as cancelled; seeks and gates wait here for the run.
  struct Pending {
    std::uint64_t ticket = 0;
    ipc::Reply reply;
    std::unique_ptr<Capture> capture;
    std::vector<Control> controls;
  };

  void start(std::uint64_t ticket, StartArgs args, const ipc::Reply& reply);
  bool cancelled(std::uint64_t ticket) const { return ticket <= cancelled_through_.load(); }
  // Hands the start's microphone to the service while its models load; false
  // (the microphone closed) when a stop came first.
  bool park(std::uint64_t ticket, const ipc::Reply& reply, std::unique_ptr<Capture>& capture);
  // Takes it back with the controls sent meanwhile; nothing when a stop took it.
  std::optional<Pending> unpark(std::uint64_t ticket);
  static void stop(std::optional<Run>& run);
  void stop_current();  // the run and a pending start, both fully ended on return
  void send(Control message);

  ipc::EventSink& events_;
  ipc::BlockingPool& pool_;
  std::shared_ptr<Engine> engine_;  // shared with queued availability checks
  // VoiceState: held only to take, inspect or store the run, the pending
  // start or a control message, never while a thread is joined, so neither a
  // seek nor a stop waits behind a start or another stop.
  std::mutex state_mutex_;
  std::optional<Run> run_;
  std::optional<Pending> pending_;
  // Held while a run or a pending start is ended: whoever takes one out has
  // fully ended it before another start opens a microphone.
  std::mutex stopping_mutex_;
  // Starts are numbered as they arrive; a stop cancels every start before it.
  std::atomic<std::uint64_t> starts_arrived_{0};
  std::atomic<std::uint64_t> cancelled_through_{0};
  // Starts run here one after another, in the order they arrived; stops have
  // a lane of their own so they never wait behind a start. Never the
  // dispatching thread; reset first on destruction.
  std::unique_ptr<ipc::BlockingPool> start_lane_;
  std::unique_ptr<ipc::BlockingPool> stop_lane_;
};

}  // namespace voice
