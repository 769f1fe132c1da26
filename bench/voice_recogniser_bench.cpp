// Building the English recogniser of a long script: it runs on every voice
// start, between the press of the start key and the first word followed.
//
// Budget (printed, never asserted): a 20,000-word script of 4,000 distinct
// words, one in twenty of them names the pronunciation dictionary lacks,
// builds in at most 1 s (the median of three).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "voice/engine.h"
#include "voice/normalize.h"

namespace {

constexpr double budget_seconds = 1.0;
const std::filesystem::path resources = SP_RESOURCES;

// Made-up names (syllables of drug and people's names) the dictionary lacks.
std::vector<std::string> names_not_in(const std::unordered_set<std::string>& dictionary,
                                      std::size_t count) {
  const char* syllables[] = {"da", "pa",  "gli", "flo", "zin", "spi", "ro",  "lac", "tone", "ka",
                             "mu", "ven", "kwo", "zel", "tri", "xa",  "bri", "nol", "sen",  "dru"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(syllables) - 1);
  std::vector<std::string> names;
  std::unordered_set<std::string> made;
  while (names.size() < count) {
    std::string name;
    for (int i = 0; i < 4; ++i) name += syllables[pick(random)];
    if (!dictionary.contains(name) && made.insert(name).second) names.push_back(name);
  }
  return names;
}

std::vector<voice::ScriptWord> long_script() {
  std::ifstream in(resources / "models/en/cmudict-en-us.dict");
  std::unordered_set<std::string> dictionary;
  std::vector<std::string> known;
  for (std::string line; std::getline(in, line);) {
    const std::string word = line.substr(0, line.find(' '));
    if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) continue;
    if (dictionary.insert(word).second && dictionary.size() % 30 == 0 && known.size() < 3800)
      known.push_back(word);
  }
  auto distinct = names_not_in(dictionary, 200);
  distinct.insert(distinct.end(), known.begin(), known.end());
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> pick(0, distinct.size() - 1);
  std::vector<voice::ScriptWord> script;
  for (std::size_t i = 0; i < 20000; ++i) {
    // Every distinct word at least once, then any.
    const std::string& word = i < distinct.size() ? distinct[i] : distinct[pick(random)];
    script.push_back({word, voice::Language::en, i % 15 == 0});
  }
  return script;
}

// Each build on a model loaded afresh (not timed), so no word's pronunciation
// is kept from an earlier build: the first start of a script.
void BM_BuildEnglishRecogniser20000(benchmark::State& state) {
  const auto vocabulary = voice::build_vocabulary(long_script()).at(voice::Language::en);
  for (auto _ : state) {
    state.PauseTiming();
    voice::Engine engine(resources);
    const auto model = engine.model_for(voice::Language::en);
    state.ResumeTiming();
    if (!model.ok()) {
      state.SkipWithError(model.error().c_str());
      break;
    }
    auto recogniser = voice::Engine::new_recogniser(*model.value(), 16000.0f, vocabulary);
    if (!recogniser.ok()) state.SkipWithError(recogniser.error().c_str());
  }
  state.counters["words"] = static_cast<double>(vocabulary.words().size());
}
BENCHMARK(BM_BuildEnglishRecogniser20000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.aggregate_name != "median") continue;
      const double seconds = run.GetAdjustedRealTime();
      std::printf(
          "budget: a 20,000-word script's English recogniser builds in <= %.1f s: "
          "%.2f s median -> %s\n",
          budget_seconds, seconds, seconds <= budget_seconds ? "within budget" : "OVER BUDGET");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BudgetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
