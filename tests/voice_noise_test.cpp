// The noise stage on synthetic signals: what it takes out of a steady noise,
// what it leaves of a tone in it, silence and full-scale input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "voice/audio.h"
#include "voice/noise.h"

namespace voice {
namespace {

constexpr std::uint32_t rate = 16000;
constexpr std::size_t chunk_size = rate / 20;

// The signal in 50 ms chunks through the stage, as the worker cleans them.
std::vector<std::int16_t> cleaned(NoiseSuppressor& stage, std::vector<std::int16_t> samples) {
  for (std::size_t at = 0; at + chunk_size <= samples.size(); at += chunk_size) {
    stage.clean(std::span(samples).subspan(at, chunk_size));
  }
  return samples;
}

std::int16_t sample(double x) {
  return static_cast<std::int16_t>(std::clamp(std::round(x * 32767.0), -32768.0, 32767.0));
}

double power(std::span<const double> x) {
  double sum = 0;
  for (const double v : x) sum += v * v;
  return sum / static_cast<double>(x.size());
}

double db(double ratio) { return 10.0 * std::log10(ratio); }

// A reader in a room with a fan: white noise throughout; from the third
// second on, 1 kHz tone bursts of 400 ms with 300 ms pauses (syllables and
// the gaps between words).
struct Room {
  static constexpr double noise_rms = 0.05;
  static constexpr double tone_amplitude = 0.3;
  static constexpr double tone_hz = 1000;
  static constexpr std::size_t quiet_samples = 2 * rate;
  static constexpr std::size_t total_samples = 8 * rate;

  std::vector<double> noise, tone;

  Room() : noise(total_samples), tone(total_samples) {
    std::mt19937 random(7);
    std::normal_distribution<double> white(0.0, noise_rms);
    for (std::size_t i = 0; i < total_samples; ++i) {
      noise[i] = white(random);
      if (in_burst(i)) {
        tone[i] = tone_amplitude * std::sin(2 * std::numbers::pi * tone_hz * i / rate);
      }
    }
  }
  static bool in_burst(std::size_t i) {
    return i >= quiet_samples && (i - quiet_samples) % (7 * rate / 10) < 4 * rate / 10;
  }
  std::vector<std::int16_t> mixed() const {
    std::vector<std::int16_t> out(total_samples);
    for (std::size_t i = 0; i < total_samples; ++i) out[i] = sample(noise[i] + tone[i]);
    return out;
  }
};

// The tone's amplitude in `x` over samples [from, to) (least squares on a sine
// and a cosine at its frequency) and what is left once it is taken out.
struct ToneFit {
  double amplitude = 0;
  std::vector<double> rest;
};
ToneFit fit_tone(const std::vector<double>& x, std::size_t from, std::size_t to, double hz) {
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double s = std::sin(2 * std::numbers::pi * hz * i / rate);
    const double c = std::cos(2 * std::numbers::pi * hz * i / rate);
    ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det;
  const double b = (xc * ss - xs * sc) / det;
  ToneFit fit{std::hypot(a, b), {}};
  for (std::size_t i = from; i < to; ++i) {
    fit.rest.push_back(x[i] - a * std::sin(2 * std::numbers::pi * hz * i / rate) -
                       b * std::cos(2 * std::numbers::pi * hz * i / rate));
  }
  return fit;
}

std::vector<double> as_real(std::span<const std::int16_t> samples) {
  std::vector<double> out;
  for (const auto s : samples) out.push_back(s / 32767.0);
  return out;
}

TEST(NoiseSuppressor, ToneInWhiteNoiseKeepsTheToneAndLosesMostOfTheNoise) {
  const Room room;
  NoiseSuppressor stage(rate);
  const auto out = as_real(cleaned(stage, room.mixed()));

  // Judged over the last four seconds, once the room has been learned: in
  // the pauses, and inside each burst away from its edges.
  double pause_power = 0, burst_noise_power = 0, amplitude = 0;
  int pauses = 0, bursts = 0;
  for (std::size_t start = Room::quiet_samples; start + 7 * rate / 10 <= Room::total_samples;
       start += 7 * rate / 10) {
    if (start < Room::total_samples - 4 * rate) continue;
    const std::size_t burst_from = start + rate / 20, burst_to = start + 7 * rate / 20;
    const auto fit = fit_tone(out, burst_from, burst_to, Room::tone_hz);
    amplitude += fit.amplitude;
    burst_noise_power += power(fit.rest);
    ++bursts;
    const std::size_t pause_from = start + 9 * rate / 20, pause_to = start + 13 * rate / 20;
    pause_power += power(std::span(out).subspan(pause_from, pause_to - pause_from));
    ++pauses;
  }
  ASSERT_GE(bursts, 4);
  const double noise_power = Room::noise_rms * Room::noise_rms;
  // Between words the fan is down by at least 15 dB, even 50 ms after a burst.
  EXPECT_LT(db(pause_power / pauses / noise_power), -15.0);
  // Under the tone the noise is down by at least 10 dB ...
  EXPECT_LT(db(burst_noise_power / bursts / noise_power), -10.0);
  // ... while the tone itself loses at most 1 dB.
  EXPECT_GT(amplitude / bursts, Room::tone_amplitude * std::pow(10.0, -1.0 / 20.0));
}

TEST(NoiseSuppressor, SilenceStaysSilence) {
  NoiseSuppressor stage(rate);
  const auto out = cleaned(stage, std::vector<std::int16_t>(4 * rate, 0));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }));
  AudioChunk chunk{std::vector<std::int16_t>(chunk_size, 0), 0.0f};
  stage.clean(chunk);
  EXPECT_EQ(chunk.level, 0.0f);
}

// Loud input must come out no louder: no gain that pushes samples into the
// rails, no wrap-around from an overflowing sum.
TEST(NoiseSuppressor, LoudInputIsNeverDrivenIntoClipping) {
  struct Case {
    const char* name;
    double amplitude;
    double noise_rms;
  };
  const Case cases[] = {{"tone near full scale", 0.95, 0.0},
                        {"tone near full scale in noise", 0.9, 0.05},
                        {"loud noise alone", 0.0, 0.3}};
  for (const auto& c : cases) {
    std::mt19937 random(3);
    std::normal_distribution<double> white(0.0, c.noise_rms > 0 ? c.noise_rms : 1.0);
    std::vector<std::int16_t> in(6 * rate);
    for (std::size_t i = 0; i < in.size(); ++i) {
      const double tone = c.amplitude * std::sin(2 * std::numbers::pi * 440.0 * i / rate);
      in[i] = sample(std::clamp(tone + (c.noise_rms > 0 ? white(random) : 0.0), -0.99, 0.99));
    }
    NoiseSuppressor stage(rate);
    const auto out = cleaned(stage, in);
    const auto peak = [](const std::vector<std::int16_t>& x) {
      int p = 0;
      for (const auto s : x) p = std::max(p, std::abs(static_cast<int>(s)));
      return p;
    };
    EXPECT_LE(peak(out), peak(in) * 11 / 10) << c.name;
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [](std::int16_t s) { return s == 32767 || s == -32768; }),
              0)
        << c.name;
  }
}

// A quiet room's chunks come through untouched (the cleaning would only cost
// the recogniser words there); a noisy room's are cleaned from the first
// chunk on, and their level is taken from what is left. The stage says which
// room it judged, for the recognisers.
TEST(NoiseSuppressor, OnlyANoisyRoomIsCleaned) {
  struct Case {
    const char* name;
    double hiss_rms;
    bool cleaned;
  };
  const Case cases[] = {{"quiet microphone hiss", 0.0005, false},
                        {"fan", 0.02, true},
                        {"digital silence between words", 0.0, false}};
  for (const auto& c : cases) {
    std::mt19937 random(9);
    std::normal_distribution<double> white(0.0, c.hiss_rms > 0 ? c.hiss_rms : 1.0);
    NoiseSuppressor stage(rate);
    EXPECT_FALSE(stage.noisy_room()) << c.name << ": judged before any chunk";
    int changed = 0;
    for (int k = 0; k < 60; ++k) {
      AudioChunk chunk{std::vector<std::int16_t>(chunk_size), 0.0f};
      for (std::size_t i = 0; i < chunk_size; ++i) {
        const bool voice = k % 10 >= 6;  // 300 ms of voice in every 500 ms
        const double tone = voice ? 0.2 * std::sin(2 * std::numbers::pi * 300.0 * i / rate) : 0.0;
        chunk.samples[i] = sample(tone + (c.hiss_rms > 0 ? white(random) : 0.0));
      }
      chunk.level = level_of(chunk.samples);
      const AudioChunk captured = chunk;
      stage.clean(chunk);
      changed += chunk.samples != captured.samples;
      EXPECT_EQ(chunk.level, level_of(chunk.samples)) << c.name;
      // The recognisers are told the same judgement the cleaning follows.
      EXPECT_EQ(stage.noisy_room(), c.cleaned) << c.name << " at chunk " << k;
    }
    if (c.cleaned) {
      EXPECT_EQ(changed, 60) << c.name;
    } else {
      EXPECT_EQ(changed, 0) << c.name;
    }
  }
}

// Every capture rate a device may offer is cleaned, whole chunks of it. A
// chunk that splits into equal frames of 25 ms or less (2,205 samples at
// 44.1 kHz: five of 441) loses at least 20 dB of steady noise; one that does
// not split (551 samples at 11,025 Hz) is taken whole, which suppresses less.
TEST(NoiseSuppressor, EveryCommonRateCleansWholeChunks) {
  const std::pair<std::uint32_t, double> rates[] = {{8000, 20},  {11025, 6},  {22050, 20},
                                                    {44100, 20}, {48000, 20}, {96000, 20}};
  for (const auto& [r, least_db] : rates) {
    const std::size_t size = r / 20;
    std::mt19937 random(11);
    std::normal_distribution<double> white(0.0, 0.05);
    NoiseSuppressor stage(r);
    double tail_power = 0;
    for (int k = 0; k < 80; ++k) {  // four seconds of noise; the last one judged
      std::vector<std::int16_t> chunk(size);
      for (auto& s : chunk) s = sample(white(random));
      stage.clean(chunk);
      if (k < 60) continue;
      tail_power += power(as_real(chunk)) / 20;
      // The last tenth of the chunk is cleaned like the rest.
      EXPECT_LT(power(as_real(std::span(chunk).last(size / 10))), 0.05 * 0.05 / 4) << r;
    }
    EXPECT_LT(db(tail_power / (0.05 * 0.05)), -least_db) << r << " Hz";
  }
}

}  // namespace
}  // namespace voice
