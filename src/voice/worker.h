#pragma once
// The voice worker: per audio chunk, level reports, the aligner and one
// recogniser per language in the aligner's window. The service runs it on the
// "voice" thread with the microphone; the voice tool runs the same code on a
// WAV file.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "ipc/events.h"
#include "voice/aligner.h"
#include "voice/audio.h"
#include "voice/engine.h"
#include "voice/noise.h"
#include "voice/wav.h"

namespace voice {

struct Seek {
  std::uint64_t word = 0;
};
struct SetGate {
  float gate = 0;
};
using Control = std::variant<Seek, SetGate>;

// Interface commands -> worker; unbounded, never blocks the sender for long.
class ControlQueue {
 public:
  void send(Control message);
  std::vector<Control> take_all();

 private:
  std::mutex mutex_;
  std::vector<Control> messages_;
};

// Builds the recogniser of one language (the engine, or a scripted one in tests).
using RecogniserFactory = std::function<Result<std::unique_ptr<Recogniser>>(
    Language lang, const Vocabulary& vocabulary, float rate)>;

// The real factory: the language's model from the engine's cache, then a
// grammar recogniser; a build under way gives up once `stop` is set.
RecogniserFactory engine_recognisers(Engine& engine, const StopFlag& stop);

// Event payloads on the wire.
ipc::Json level_payload(float level);
ipc::Json update_payload(const VoiceUpdate& update);

// What the recognisers heard for one chunk, in the order of the window's languages.
using Heard = std::vector<std::pair<Language, Recognition>>;

// A following run's own parts: the aligner, and what recognisers are built
// from whenever a language enters the aligner's window.
struct Following {
  Aligner aligner;
  Vocabularies vocabularies;  // each language's grammar
  float sample_rate = 0;      // the capture rate, as the recognisers are told it
};

class Worker {
 public:
  // Without following parts the run is a microphone test: levels only.
  Worker(ipc::EventSink& events, std::optional<Following> following, RecogniserFactory recognisers);

  // `now`: milliseconds since the worker started.
  void apply(const Control& message, std::uint64_t now);
  void on_chunk(AudioChunk chunk, std::uint64_t now);

  // From now on every chunk is cleaned of the room's noise before its level
  // is taken and the recognisers hear it. Rates too low for speech stay as they are.
  void suppress_noise(std::uint32_t rate);

  // Hears every chunk's recognition results (the voice tool's transcripts).
  void on_heard(std::function<void(float level, const Heard& heard)> listener) {
    heard_ = std::move(listener);
  }

 private:
  void report_level(float level, std::uint64_t now);
  void follow(const AudioChunk& chunk, std::uint64_t now);
  void keep_recognisers(const std::vector<Language>& languages);

  ipc::EventSink& events_;
  std::optional<Following> following_;
  RecogniserFactory make_recogniser_;
  std::map<Language, std::unique_ptr<Recogniser>> recognisers_;
  std::function<void(float, const Heard&)> heard_;
  std::optional<NoiseSuppressor> noise_;
  float loudest_ = 0;
  // The first chunk is reported at once: the last report was "a second ago".
  std::int64_t last_level_report_ = -1000;
};

// The "voice" thread's loop: control messages, then up to 200 ms for a chunk;
// a closed audio queue emits "microphone stopped"; the stop flag ends it quietly.
void run_worker(Worker& worker, ChunkQueue& audio, ControlQueue& control,
                const std::atomic<bool>& stop, ipc::EventSink& events);

// Feeds a recording to the worker as the microphone would (mono 50 ms chunks
// at the file's rate), `now` being the audio time at the end of each chunk;
// `at_time` hears that time before the chunk is processed. As fast as
// possible, or paced like a live microphone when `realtime`.
void replay_recording(const Wav& wav, Worker& worker,
                      const std::function<void(std::uint64_t)>& at_time, bool realtime);

}  // namespace voice
