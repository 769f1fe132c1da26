#pragma once
// The noise stage between capture and everything that listens: a fan, an air
// conditioner or a room of other talkers is taken out of each chunk before the
// recogniser hears it and before its level is measured, so the meter and the
// gate see the reader's voice rather than the room. It learns the room's noise
// as it goes, mostly while the reader pauses. In a quiet room it changes
// nothing: there the cleaning only costs the recogniser words.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct SpeexPreprocessState_;

namespace voice {

struct AudioChunk;

class NoiseSuppressor {
 public:
  // How far a steady noise is pushed down, in dB below where it was.
  static constexpr int suppression_db = 30;

  // Below this rate there is no speech band worth cleaning; the stage is left out.
  static constexpr std::uint32_t lowest_rate = 8000;
  static bool suits(std::uint32_t rate);

  // For chunks of rate / 20 samples, as the capture cuts them.
  explicit NoiseSuppressor(std::uint32_t rate);

  // The room counts as noisy while the quietest chunk of the last few
  // seconds is above this level (some 46 dB below full scale): a fan, a
  // street, a room of talkers; not a quiet room's microphone hiss.
  static constexpr float noisy_room_floor = 0.005f;

  // Cleans the samples in place. Runs on the worker's thread, never in the
  // capture callback (0.05 to 0.2 ms of processor time per chunk).
  void clean(std::span<std::int16_t> samples);
  // Cleans the chunk and measures its level again from what is left, once
  // the room is noisy; before that it only learns the room from it.
  void clean(AudioChunk& chunk);

  // The quietest chunk of the last few seconds is above noisy_room_floor.
  bool noisy_room() const;

 private:
  struct Destroy {
    void operator()(SpeexPreprocessState_* state) const;
  };
  std::unique_ptr<SpeexPreprocessState_, Destroy> state_;
  std::size_t frame_size_;
  // The levels of the last three seconds of chunks, as captured.
  std::array<float, 60> recent_levels_{};
  std::size_t levels_seen_ = 0;
  std::vector<std::int16_t> cleaned_;
};

// Root mean square of 16-bit samples, full scale 1.0.
float level_of(std::span<const std::int16_t> samples);

}  // namespace voice
