// A script and a run of worker calls, all taken from the input: nothing
// crashes, the position stays within 0 ... token count, updates name real
// words and confidences stay within 0 ... 1.
#include <fuzzer/FuzzedDataProvider.h>

#include <sstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "voice/aligner.h"

namespace {

// Short words from a small alphabet, so that recognised text often matches the script.
std::string words_from(FuzzedDataProvider& input, std::size_t most) {
  static const char* const vocabulary[] = {"the",    "a",    "to",      "in",   "one",   "two",
                                           "twenty", "five", "percent", "está", "uno",   "don't",
                                           "[unk]",  "3.5",  "25%",     "-",    "zebra", "zebras"};
  std::string text;
  // Zero is allowed, so empty recognised text and an empty script are both tried.
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, most);
  for (std::size_t k = 0; k < count; ++k) {
    if (!text.empty()) text.push_back(' ');
    // Each piece is either a list word or up to 12 arbitrary bytes, which may be empty and leave
    // two spaces side by side.
    text += input.ConsumeBool() ? std::string(vocabulary[input.ConsumeIntegralInRange<std::size_t>(
                                      0, std::size(vocabulary) - 1)])
                                : input.ConsumeRandomLengthString(12);
  }
  return text;
}

// Word indices are checked against the script's words, not its tokens; an absent update passes,
// and a present words-per-minute value must be positive.
void check_update(const std::optional<voice::VoiceUpdate>& update, std::size_t word_count) {
  if (!update) return;
  FUZZ_CHECK(!update->word || *update->word < word_count);
  FUZZ_CHECK(update->confidence >= 0.0f && update->confidence <= 1.0f);
  FUZZ_CHECK(!update->wpm || *update->wpm > 0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<voice::ScriptWord> words;
  // The count only bounds how many pieces words_from draws; a piece of arbitrary bytes may hold
  // spaces, so the script can end up with more or fewer words than this, and with none at all.
  const std::size_t word_count = input.ConsumeIntegralInRange<std::size_t>(0, 150);
  std::istringstream script(words_from(input, word_count));
  for (std::string word; script >> word;) {
    // Each word's language and sentence-start flag are drawn only after the whole script text, so
    // they come from later bytes than the text itself.
    words.push_back({word, input.ConsumeBool() ? voice::Language::es : voice::Language::en,
                     input.ConsumeBool()});
  }
  voice::AlignerConfig config;
  config.require_new_evidence = input.ConsumeBool();
  // The start position may be up to 200 even when the script has fewer tokens; the checks after
  // each call then require the position to lie within the token list. The third argument is any
  // float the input gives.
  voice::Aligner aligner(voice::build_tokens(words),
                         input.ConsumeIntegralInRange<std::uint64_t>(0, 200),
                         input.ConsumeFloatingPoint<float>(), config);
  // This count is read once and bounds the position and the window after every later call.
  const std::size_t token_count = aligner.state().tokens.size();

  std::uint64_t now = 0;
  while (input.remaining_bytes() > 0) {
    // Time moves forward by 0 to 1500 per call and never back, so repeated equal timestamps also
    // occur.
    now += input.ConsumeIntegralInRange<std::uint64_t>(0, 1500);
    // Values 4 and 5 both fall to the default, so feed is drawn twice as often as each other call.
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: aligner.note_level(input.ConsumeFloatingPoint<float>(), now); break;
      case 1: check_update(aligner.evaluate_state(now), words.size()); break;
      case 2: aligner.seek(input.ConsumeIntegralInRange<std::uint64_t>(0, 200), now); break;
      case 3: aligner.set_gate(input.ConsumeFloatingPoint<float>()); break;
      default: {
        const auto lang = input.ConsumeBool() ? voice::Language::es : voice::Language::en;
        check_update(aligner.feed(lang, words_from(input, 10), input.ConsumeBool(), now),
                     words.size());
      }
    }
    // These checks hold after every call: the position is at most the token count, the window is
    // never longer than lookback plus lookahead and ends inside the token list, and it holds at
    // most two languages.
    FUZZ_CHECK(aligner.state().pos <= token_count);
    const auto window = aligner.window();
    FUZZ_CHECK(window.tokens.size() <= aligner.config().lookback + aligner.config().lookahead);
    FUZZ_CHECK(window.start + window.tokens.size() <= token_count);
    FUZZ_CHECK(aligner.window_languages().size() <= 2);
  }
  return 0;
}
