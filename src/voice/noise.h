#pragma once
// The noise stage between capture and everything that listens: a fan, an air
// conditioner or a room of other talkers is taken out of each chunk before the
// recogniser hears it and before its level is measured, so the meter and the
// gate see the reader's voice rather than the room. It learns the room's noise
// as it goes, mostly while the reader pauses.
#include <cstdint>
#include <memory>
#include <span>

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

  // Cleans the samples in place. Runs on the worker's thread, never in the
  // capture callback (it takes a few hundred microseconds per chunk).
  void clean(std::span<std::int16_t> samples);
  // Cleans the chunk and measures its level again from what is left.
  void clean(AudioChunk& chunk);

 private:
  struct Destroy {
    void operator()(SpeexPreprocessState_* state) const;
  };
  std::unique_ptr<SpeexPreprocessState_, Destroy> state_;
  std::size_t frame_size_;
};

// Root mean square of 16-bit samples, full scale 1.0.
float level_of(std::span<const std::int16_t> samples);

}  // namespace voice
