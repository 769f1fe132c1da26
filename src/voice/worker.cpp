/*
 * Takes each audio chunk through optional noise cleaning, throttled level events and, when
 * following, the aligner and one recogniser per language in the aligner's window, turning the
 * aligner's updates into events. run_worker drives this on a thread, applying queued control
 * messages before each wait for audio. replay_recording pushes a WAV through a Chunker into the
 * same on_chunk, with audio time as the clock. Recognisers are built lazily when a language enters
 * the window and dropped when it leaves.
 */
#include "voice/worker.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <thread>

namespace voice {

namespace {

// About 15 level reports a second at most.
constexpr std::int64_t level_interval_ms = 66;
// Bounds how long control messages and the stop flag wait while no audio comes.
constexpr auto audio_wait = std::chrono::milliseconds(200);

// A 32-bit value as its shortest decimal (0.9, not 0.899999976...).
double wire_number(float value) {
  char text[32];
  // to_chars writes the shortest text that reads back as the same float; parsing that text as a
  // double gives 0.9 rather than the float's exact binary value.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  double out = 0;
  std::from_chars(text, end, out);
  return out;
}

}  // namespace

void ControlQueue::send(Control message) {
  const std::lock_guard lock(mutex_);
  messages_.push_back(message);
}

std::vector<Control> ControlQueue::take_all() {
  const std::lock_guard lock(mutex_);
  // Swaps in an empty vector, so a sender waits only for the swap.
  return std::exchange(messages_, {});
}

RecogniserFactory engine_recognisers(Engine& engine, const StopFlag& stop) {
  // Captures engine and stop by reference: both must outlive the factory.
  return [&engine, &stop](Language lang, const Vocabulary& vocabulary,
                          float rate) -> Result<std::unique_ptr<Recogniser>> {
    auto model = engine.model_for(lang);
    if (!model.ok()) return Error{model.error()};
    return Engine::new_recogniser(*model.value(), rate, vocabulary, stop);
  };
}

ipc::Json level_payload(float level) {
  // A non-finite level goes out as null, since JSON has no NaN or infinity.
  return {{"level", std::isfinite(level) ? ipc::Json(wire_number(level)) : ipc::Json(nullptr)}};
}

ipc::Json update_payload(const VoiceUpdate& update) {
  return {{"word", update.word ? ipc::Json(*update.word) : ipc::Json(nullptr)},
          {"confidence", wire_number(update.confidence)},
          {"state", std::string(state_name(update.state))},
          {"wpm", update.wpm ? ipc::Json(wire_number(*update.wpm)) : ipc::Json(nullptr)}};
}

Worker::Worker(ipc::EventSink& events, std::optional<Following> following,
               RecogniserFactory recognisers)
    : events_(events), following_(std::move(following)), make_recogniser_(std::move(recognisers)) {}

void Worker::apply(const Control& message, std::uint64_t now) {
  if (!following_) return;
  if (const auto* seek = std::get_if<Seek>(&message)) {
    following_->aligner.seek(seek->word, now);
  } else {
    // Any message that is not a Seek is taken to be a SetGate, the variant's only other
    // alternative.
    following_->aligner.set_gate(std::get<SetGate>(message).gate);
  }
}

void Worker::suppress_noise(std::uint32_t rate) {
  if (NoiseSuppressor::suits(rate)) noise_.emplace(rate);
}

void Worker::on_chunk(AudioChunk chunk, std::uint64_t now) {
  // Cleaning comes first, so the reported level is that of the cleaned audio.
  if (noise_) noise_->clean(chunk);
  report_level(chunk.level, now);
  if (following_) follow(chunk, now);
}

void Worker::report_level(float level, std::uint64_t now) {
  // Reports the loudest level since the last report. With chunks every 50 ms, the chunk at 0 ms
  // reports (0 - (-1000) ≥ 66), the one at 50 does not, and the one at 100 does.
  loudest_ = std::max(loudest_, level);
  if (static_cast<std::int64_t>(now) - last_level_report_ < level_interval_ms) return;
  events_.emit("voice-level", level_payload(loudest_));
  loudest_ = 0;
  last_level_report_ = static_cast<std::int64_t>(now);
}

void Worker::follow(const AudioChunk& chunk, std::uint64_t now) {
  std::vector<VoiceUpdate> updates;
  const auto queue = [&updates](std::optional<VoiceUpdate> update) {
    if (update) updates.push_back(*update);
  };
  Aligner& aligner = following_->aligner;
  aligner.note_level(chunk.level, now);
  // The state is evaluated before this chunk's recognition is fed.
  queue(aligner.evaluate_state(now));
  const auto languages = aligner.window_languages();
  keep_recognisers(languages);
  Heard heard;
  for (const Language lang : languages) {
    const auto found = recognisers_.find(lang);
    if (found == recognisers_.end()) continue;
    // The window and anchor are read afresh for each language, after the previous language's feed;
    // anchor minus window.start is the next token's index within the window.
    const Window window = aligner.window();
    found->second->expect(
        {window.tokens, aligner.anchor() - window.start, noise_ && noise_->noisy_room()});
    // The reference is used only before the next emplace_back, which may move the vector's
    // elements.
    const Recognition& result =
        heard.emplace_back(lang, Engine::recognise(*found->second, chunk.samples)).second;
    queue(aligner.feed(lang, result.text, result.final, now));
  }
  if (heard_) heard_(chunk.level, heard);
  // Updates are emitted after the heard listener has run, in the order they were queued.
  for (const auto& update : updates) events_.emit("voice-update", update_payload(update));
}

// One recogniser per language in the window: a language that leaves is
// dropped (its utterance ends), one that returns gets a fresh recogniser.
void Worker::keep_recognisers(const std::vector<Language>& languages) {
  std::erase_if(recognisers_, [&](const auto& entry) {
    return std::find(languages.begin(), languages.end(), entry.first) == languages.end();
  });
  const Vocabularies& vocabularies = following_->vocabularies;
  for (const Language lang : languages) {
    if (recognisers_.contains(lang)) continue;
    const auto vocabulary = vocabularies.find(lang);
    // A language with no vocabulary gets an empty one.
    const Vocabulary empty;
    auto made =
        make_recogniser_(lang, vocabulary != vocabularies.end() ? vocabulary->second : empty,
                         following_->sample_rate);
    if (!made.ok()) {
      // A failed build is not stored, so the next chunk tries again.
      std::fprintf(stderr, "voice: %s\n", made.error().c_str());  // tried again with the next chunk
      continue;
    }
    recognisers_.emplace(lang, std::move(made.value()));
  }
}

void run_worker(Worker& worker, ChunkQueue& audio, ControlQueue& control,
                const std::atomic<bool>& stop, ipc::EventSink& events) {
  const auto started = std::chrono::steady_clock::now();
  const auto now = [started] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count());
  };
  for (;;) {
    // Control comes first, so a seek takes effect before the next chunk is processed.
    for (const auto& message : control.take_all()) worker.apply(message, now());
    auto received = audio.receive_for(audio_wait);
    // A closed queue ends the loop with an error event, whatever the stop flag says.
    if (std::holds_alternative<ChunkQueue::Closed>(received)) {
      events.emit("voice-error", {{"message", "microphone stopped"}});
      return;
    }
    // A timeout yields no chunk; the loop goes on to check the stop flag.
    if (auto* chunk = std::get_if<AudioChunk>(&received)) worker.on_chunk(std::move(*chunk), now());
    if (stop.load()) return;
  }
}

void replay_recording(const Wav& wav, Worker& worker,
                      const std::function<void(std::uint64_t)>& at_time, bool realtime) {
  ChunkQueue queue;
  Chunker chunker(wav.rate, wav.channels, queue);
  // At least one frame a block, as the chunker counts: below 20 Hz a 50 ms block holds none.
  const std::size_t chunk_values = std::max<std::size_t>(1, wav.rate / 20) * wav.channels;
  std::vector<float> block;
  std::uint64_t frames_done = 0;
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < wav.samples.size(); at += chunk_values) {
    const std::size_t n = std::min(chunk_values, wav.samples.size() - at);
    block.resize(n);
    std::transform(wav.samples.begin() + static_cast<std::ptrdiff_t>(at),
                   wav.samples.begin() + static_cast<std::ptrdiff_t>(at + n), block.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
    chunker.push(block);
    frames_done += n / wav.channels;
    // Audio time at the end of this block: 800 frames done at 16000 Hz give 50 ms.
    const std::uint64_t now = frames_done * 1000 / wav.rate;
    // Paced against the start time, so time spent processing does not add up as drift.
    if (realtime) std::this_thread::sleep_until(started + std::chrono::milliseconds(now));
    // One block makes at most one chunk; a short last block makes none.
    for (auto received = queue.receive_for(std::chrono::milliseconds(0));
         std::holds_alternative<AudioChunk>(received);
         received = queue.receive_for(std::chrono::milliseconds(0))) {
      // The time is reported before the chunk is processed, as the header promises.
      at_time(now);
      worker.on_chunk(std::move(std::get<AudioChunk>(received)), now);
    }
  }
}

}  // namespace voice
