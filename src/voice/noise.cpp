#include "voice/noise.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>

#include "voice/audio.h"

namespace voice {

namespace {

// The preprocessor works on frames of a fixed size. Frames of about 10 ms
// let the recogniser follow noisy readings best (longer ones suppress a
// steady noise more but smear the speech), so a 50 ms chunk is cut into the
// most equal parts, up to five, that its size allows, or taken whole.
std::size_t frame_size_for(std::size_t chunk_size) {
  for (const std::size_t parts : {5u, 4u, 3u, 2u}) {
    if (chunk_size % parts == 0) return chunk_size / parts;
  }
  return chunk_size;
}

}  // namespace

void NoiseSuppressor::Destroy::operator()(SpeexPreprocessState_* state) const {
  speex_preprocess_state_destroy(state);
}

bool NoiseSuppressor::suits(std::uint32_t rate) { return rate >= lowest_rate; }

NoiseSuppressor::NoiseSuppressor(std::uint32_t rate)
    : frame_size_(frame_size_for(std::max<std::size_t>(1, rate / 20))) {
  state_.reset(speex_preprocess_state_init(static_cast<int>(frame_size_), static_cast<int>(rate)));
  // Only the denoiser: automatic gain would lift the room back up between
  // words. (Its voice detector is off by default; asking for that prints a warning.)
  int on = 1;
  int off = 0;
  int suppress = -suppression_db;
  speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_AGC, &off);
  speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_DEREVERB, &off);
  speex_preprocess_ctl(state_.get(), SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress);
}

void NoiseSuppressor::clean(std::span<std::int16_t> samples) {
  // Chunks are whole frames; a part frame at the end is left as it came.
  for (std::size_t at = 0; at + frame_size_ <= samples.size(); at += frame_size_) {
    speex_preprocess_run(state_.get(), samples.data() + at);
  }
}

void NoiseSuppressor::clean(AudioChunk& chunk) {
  recent_levels_[levels_seen_++ % recent_levels_.size()] = chunk.level;
  cleaned_.assign(chunk.samples.begin(), chunk.samples.end());
  clean(cleaned_);  // learns the room even while it is quiet
  if (!noisy_room()) return;
  chunk.samples.swap(cleaned_);
  chunk.level = level_of(chunk.samples);
}

bool NoiseSuppressor::noisy_room() const {
  if (levels_seen_ == 0) return false;
  const auto seen = recent_levels_.begin() +
                    static_cast<std::ptrdiff_t>(std::min(levels_seen_, recent_levels_.size()));
  return *std::min_element(recent_levels_.begin(), seen) >= noisy_room_floor;
}

float level_of(std::span<const std::int16_t> samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (const std::int16_t s : samples) {
    const double x = s / 32767.0;
    sum += x * x;
  }
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

}  // namespace voice
