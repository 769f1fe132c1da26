/*
 * Reads a whole WAV file into memory, checks the RIFF/WAVE header, then walks the chunks after its
 * first 12 bytes. The "fmt " chunk gives the channel count and rate, and the first "data" chunk
 * after it gives the samples. Only 16-bit PCM is accepted, and every error names the file.
 */
#include "voice/wav.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace voice {

namespace {

std::uint32_t le32(const unsigned char* p) {
  // The top byte is widened to 32 bits before the shift of 24, so a byte of 0x80 or more never
  // shifts into the sign bit of a plain int.
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

Result<Wav> read_wav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{"cannot open " + file.string()};
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto fail = [&](const std::string& why) { return Error{file.string() + ": " + why}; };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return fail("not a WAV file");
  }
  Wav wav;
  bool have_format = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + at;
    // The chunk's own size, which may claim more bytes than the file holds.
    const std::size_t size = le32(chunk + 4);
    const std::size_t body = at + 8;
    const std::size_t available =
        std::min(size, bytes.size() - body);  // a cut file keeps what it has
    if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
      const std::uint16_t format = le16(chunk + 8);
      wav.channels = le16(chunk + 10);
      wav.rate = le32(chunk + 12);
      // The bit depth sits at offset 14 of the chunk body.
      const std::uint16_t bits = le16(chunk + 22);
      // 0xFFFE (extensible) carries plain PCM too when the bit depth says 16.
      if ((format != 1 && format != 0xFFFE) || bits != 16)
        return fail("only 16-bit PCM is supported");
      if (wav.channels == 0 || wav.rate == 0) return fail("no channels or no sample rate");
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return fail("data before format");
      // An odd trailing byte is dropped: 7 available bytes give 3 samples.
      wav.samples.resize(available / 2);
      for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        wav.samples[i] = static_cast<std::int16_t>(le16(bytes.data() + body + 2 * i));
      }
      return wav;
    }
    // Chunk bodies are padded to an even length, so a 5-byte chunk's successor starts 6 bytes
    // after its body.
    at = body + size + (size & 1);
  }
  return fail(have_format ? "no audio data" : "no format chunk");
}

}  // namespace voice
