// Voice-follow text side: the aligner must keep up with one 50 ms audio chunk
// per language, the script is prepared once per start, and recognised words
// are put in match form many times a second.
//
// Budgets (printed after the table, never asserted):
//   feed, full window (8 words x 102 tokens)       10 us median, and its share of a 50 ms chunk
//   build_tokens + build_vocabulary, 20,000 words   20 ms median
//   match_form                                      <= 1 allocation per call (its result)
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "voice/aligner.h"
#include "voice/normalize.h"

// Every allocation of the program is counted, so a benchmark can show how
// many its loop made.
namespace {
std::atomic<std::size_t> allocations{0};
}

// Out of line: inlined, GCC pairs these with the library's own and warns.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using voice::Language;
using voice::ScriptWord;

const std::vector<std::string> english = {
    "Good",    "evening,", "everyone,", "and",        "thank",     "you",        "for",
    "coming",  "out",      "tonight.",  "When",       "we",        "started",    "this",
    "project", "three",    "years",     "ago,",       "nobody",    "believed",   "that",
    "a",       "small",    "team",      "could",      "build",     "something",  "people",
    "would",   "actually", "use",       "every",      "single",    "day.",       "We",
    "didn't",  "have",     "much",      "money,",     "and",       "we",         "certainly",
    "didn't",  "have",     "much",      "time,",      "but",       "we",         "had",
    "a",       "clear",    "idea",      "of",         "the",       "problem",    "we",
    "wanted",  "to",       "solve.",    "Presenters", "kept",      "losing",     "their",
    "place",   "in",       "the",       "script,",    "scrolling", "back",       "and",
    "forth",   "while",    "the",       "camera",     "kept",      "rolling.",   "So",
    "we",      "listened", "to",        "them,",      "we",        "watched",    "them",
    "work,",   "and",      "we",        "wrote",      "down",      "everything", "that",
    "went",    "wrong.",   "Today",     "the",        "prompter",  "follows",    "your",
    "voice",   "word",     "by",        "word,",      "and",       "it",         "never",
    "runs",    "ahead",    "of",        "you."};

const std::vector<std::string> spanish = {
    "Buenas", "noches", "a",        "todos.",    "Hace",     "tres",  "años",     "empezamos",
    "con",    "una",    "idea",     "sencilla:", "que",      "nadie", "pierda",   "el",
    "hilo",   "de",     "su",       "discurso.", "Está",     "claro", "que",      "el",
    "camino", "no",     "fue",      "fácil,",    "pero",     "aquí",  "estamos,", "con",
    "más",    "de",     "veintiún", "mil",       "usuarios."};

const std::vector<std::string> numbers = {"1984",      "25%",  "3.5",   "1,000",
                                          "12.345,67", "2024", "21000", "7"};

// A realistic script: English paragraphs, a Spanish passage every few hundred
// words, a number every 40 words.
std::vector<ScriptWord> mixed_script(std::size_t count) {
  std::vector<ScriptWord> words;
  words.reserve(count);
  std::size_t en = 0;
  std::size_t es = 0;
  bool sentence_start = true;
  while (words.size() < count) {
    const std::size_t k = words.size();
    ScriptWord word;
    if (k % 40 == 39) {
      word = {numbers[(k / 40) % numbers.size()], (k / 300) % 4 == 3 ? Language::es : Language::en,
              false};
    } else if ((k / 300) % 4 == 3) {
      word = {spanish[es++ % spanish.size()], Language::es, false};
    } else {
      word = {english[en++ % english.size()], Language::en, false};
    }
    word.sentence_start = sentence_start;
    const char last = word.text.back();
    sentence_start = last == '.' || last == ':';
    words.push_back(std::move(word));
  }
  return words;
}

std::string spoken(const std::vector<ScriptWord>& words, std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t k = from; k < from + count; ++k) {
    if (!text.empty()) text.push_back(' ');
    text += voice::match_form(words[k].text);
  }
  return text;
}

void BM_FeedFullWindow(benchmark::State& state) {
  // One long sentence so that the window is the full 12 + 90 tokens.
  std::vector<ScriptWord> words;
  for (int copy = 0; copy < 2; ++copy) {
    for (const auto& text : english) words.push_back({text, Language::en, false});
  }
  const std::size_t start = 40;
  voice::Aligner aligner(voice::build_tokens(words), start, 0.01f);
  if (aligner.window().tokens.size() != 102) state.SkipWithError("window is not 102 tokens");

  // Two partials of the last 8 words read, one with a misrecognised word, in
  // turn so that neither is dropped as a repeat; both are repeats, so the
  // position (and the window) stays.
  const std::string partials[] = {spoken(words, start - 8, 8),
                                  spoken(words, start - 8, 7) + " wonder"};
  std::size_t turn = 0;
  const std::size_t before = allocations.load();
  for (auto _ : state) {
    auto update = aligner.feed(Language::en, partials[turn ^= 1], false, 1000);
    benchmark::DoNotOptimize(update);
  }
  state.counters["allocs_per_feed"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FeedFullWindow)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_BuildScript20000(benchmark::State& state) {
  const auto words = mixed_script(20000);
  for (auto _ : state) {
    auto tokens = voice::build_tokens(words);
    auto vocabularies = voice::build_vocabulary(words);
    benchmark::DoNotOptimize(tokens);
    benchmark::DoNotOptimize(vocabularies);
  }
}
BENCHMARK(BM_BuildScript20000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_MatchFormRecognised(benchmark::State& state) {
  // Words as recognisers return them, short and long (past the small-string
  // buffer, where the result itself must allocate once).
  const std::vector<std::string> heard = {"hello",
                                          "está",
                                          "don't",
                                          "nineteen",
                                          "ÑANDÚ",
                                          "[unk]",
                                          "dieciséis",
                                          "presentation",
                                          "veintiún",
                                          "İstanbul",
                                          "internationalization",
                                          "electroencephalograph"};
  std::size_t calls = 0;
  const std::size_t before = allocations.load();
  for (auto _ : state) {
    for (const auto& word : heard) {
      auto form = voice::match_form(word);
      benchmark::DoNotOptimize(form);
    }
    calls += heard.size();
  }
  const double per_call =
      static_cast<double>(allocations.load() - before) / static_cast<double>(calls);
  state.counters["allocs_per_call"] = per_call;
  state.counters["words_per_s"] = benchmark::Counter(static_cast<double>(heard.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(per_call <= 1.0 ? "at most its result: within budget"
                                 : "OVER BUDGET: allocates beyond its result");
}
BENCHMARK(BM_MatchFormRecognised);

struct Budget {
  std::string_view benchmark;
  double seconds;
  std::string_view what;
  bool per_audio_chunk;  // runs once per 50 ms chunk
};

constexpr Budget budgets[] = {
    {"BM_FeedFullWindow", 10e-6, "feed, 8 words x 102 tokens", true},
    {"BM_BuildScript20000", 20e-3, "build_tokens + build_vocabulary, 20,000 words", false},
};

constexpr double chunk_seconds = 0.050;

// The usual table, then each median against its budget (and the feed against
// the 50 ms audio chunk it must keep up with).
class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  BudgetReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.aggregate_name != "median" || run.error_occurred) continue;
      for (const auto& budget : budgets) {
        if (run.run_name.function_name != budget.benchmark) continue;
        const double scale = benchmark::GetTimeUnitMultiplier(run.time_unit);
        const double cpu = run.GetAdjustedCPUTime() / scale;
        const double wall = run.GetAdjustedRealTime() / scale;
        char line[400];
        std::snprintf(
            line, sizeof line,
            "budget  %s: median %.1f us CPU (%.1f us wall), budget %.0f us: %.2f of it, %s",
            std::string(budget.what).c_str(), cpu * 1e6, wall * 1e6, budget.seconds * 1e6,
            cpu / budget.seconds, cpu <= budget.seconds ? "within" : "OVER");
        GetOutputStream() << line;
        if (budget.per_audio_chunk) {
          std::snprintf(line, sizeof line, "; %.4f of a 50 ms audio chunk (%.0f fit in one)",
                        cpu / chunk_seconds, chunk_seconds / cpu);
          GetOutputStream() << line;
        }
        GetOutputStream() << "\n";
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BudgetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
