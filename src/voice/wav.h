#pragma once
// 16-bit PCM WAV files, for replaying a reading instead of the microphone.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "voice/result.h"

namespace voice {

struct Wav {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  std::vector<std::int16_t> samples;  // interleaved frames
};

// Any rate and channel count; other sample formats fail with a clear text.
Result<Wav> read_wav(const std::filesystem::path& file);

}  // namespace voice
