// The noise stage runs on the worker's thread for every 50 ms chunk, beside
// the recogniser; the whole worker has 0.2 of real time (bench/voice_follow.sh
// measures it with the stage in). This shows the stage's own share.
//
// Budget (printed, never asserted): the stage takes at most 0.02 of real time
// at any common capture rate, a tenth of the worker's budget: it cleans at
// least 50 seconds of audio per second of processor time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "voice/audio.h"
#include "voice/noise.h"

namespace {

constexpr double budget = 0.02;

// A noisy room's chunk (so the cleaned samples are the ones passed on).
voice::AudioChunk noisy_chunk(std::uint32_t rate, std::mt19937& random) {
  std::normal_distribution<double> white(0.0, 0.05 * 32767);
  voice::AudioChunk chunk{std::vector<std::int16_t>(rate / 20), 0.0f};
  for (auto& s : chunk.samples) s = static_cast<std::int16_t>(white(random));
  chunk.level = voice::level_of(chunk.samples);
  return chunk;
}

void BM_NoiseStagePerChunk(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  std::mt19937 random(1);
  std::vector<voice::AudioChunk> chunks;
  for (int i = 0; i < 20; ++i) chunks.push_back(noisy_chunk(rate, random));
  voice::NoiseSuppressor stage(rate);
  std::size_t next = 0;
  for (auto _ : state) {
    voice::AudioChunk chunk = chunks[next++ % chunks.size()];
    stage.clean(chunk);
    benchmark::DoNotOptimize(chunk.samples.data());
  }
  // Each iteration handles 50 ms of audio.
  state.counters["audio_s_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 0.05, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NoiseStagePerChunk)->Arg(16000)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf(
      "budget: the noise stage takes <= %.2f of real time (audio_s_per_s >= %.0f) at every rate\n",
      budget, 1 / budget);
  return 0;
}
