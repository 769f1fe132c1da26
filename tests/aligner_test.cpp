#include "voice/aligner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using voice::Aligner;
using voice::FollowState;
using voice::Language;
using voice::ScriptWord;
using voice::VoiceUpdate;

namespace {

constexpr auto following = FollowState::following;
constexpr auto silent = FollowState::silent;
constexpr auto lost = FollowState::lost;
constexpr float voice_level = 0.05f;
constexpr float quiet = 0.0f;

// Words split at spaces; a sentence starts at the first word and after ".", "?" or "!".
std::vector<ScriptWord> script(std::string_view text, Language lang = Language::en) {
  std::vector<ScriptWord> words;
  std::istringstream in{std::string(text)};
  bool sentence_start = true;
  for (std::string word; in >> word;) {
    words.push_back({word, lang, sentence_start});
    const char last = word.back();
    sentence_start = last == '.' || last == '?' || last == '!';
  }
  return words;
}

Aligner make_aligner(const std::vector<ScriptWord>& words, std::uint64_t start_word = 0,
                     voice::AlignerConfig config = {}) {
  return Aligner(voice::build_tokens(words), start_word, 0.01f, config);
}

// One audio chunk exactly as the voice worker handles it: level, state, then
// every language of the window with its recogniser's text (empty for the others).
std::vector<VoiceUpdate> chunk(Aligner& aligner, std::uint64_t t, std::string_view text = "",
                               bool final = false, float level = voice_level,
                               Language lang = Language::en) {
  std::vector<VoiceUpdate> updates;
  aligner.note_level(level, t);
  if (auto update = aligner.evaluate_state(t)) updates.push_back(*update);
  for (const Language each : aligner.window_languages()) {
    const bool ours = each == lang;
    if (auto update = aligner.feed(each, ours ? text : "", ours && final, t))
      updates.push_back(*update);
  }
  return updates;
}

VoiceUpdate update(std::optional<std::uint64_t> word, float confidence, FollowState state,
                   std::optional<float> wpm = std::nullopt) {
  return {word, confidence, state, wpm};
}

const auto alphabet = script(
    "apple bread chair dance eagle fruit grape house igloo jelly knife lemon mango night ocean "
    "piano queen "
    "river snake tiger umbra vivid water xenon yacht zebra");

}  // namespace

namespace voice {
void PrintTo(const VoiceUpdate& update, std::ostream* out) {
  *out << "{word " << (update.word ? std::to_string(*update.word) : "none") << ", confidence "
       << update.confidence << ", " << state_name(update.state) << ", wpm "
       << (update.wpm ? std::to_string(*update.wpm) : "none") << "}";
}
}  // namespace voice

TEST(AlignerState, FollowsTheStateTableThroughATimeline) {
  struct Step {
    std::uint64_t t;
    float level;
    std::string text;
    std::vector<VoiceUpdate> updates;
  };
  // Voice resumes (silent -> following before any word), a pause is never
  // "lost", talking off-script for over 4 s is, a repeat brings it back.
  const Step steps[] = {
      {0, quiet, "", {}},
      {100, voice_level, "", {update(std::nullopt, 0, following)}},
      {300, voice_level, "apple bread", {update(1, 1, following)}},
      {1000, quiet, "", {}},
      {1001, quiet, "", {update(1, 0, silent)}},  // 701 ms after the last voice
      {3000, voice_level, "", {update(1, 0, following)}},
      {3700, voice_level, "", {}},
      {4400, voice_level, "", {}},
      {5100, voice_level, "", {}},
      {5800, voice_level, "", {}},
      {6500, voice_level, "", {}},
      {7000, voice_level, "", {}},  // 4,000 ms of unbroken voice since 3000: not yet
      {7001, voice_level, "", {update(1, 0, lost)}},
      {7600, voice_level, "apple bread", {update(1, 1, following)}},  // a repeat
      {8000, voice_level, "chair dance", {update(3, 1, following, 2.0f * 60'000.0f / 7700.0f)}},
  };
  auto aligner = make_aligner(alphabet);
  for (const auto& step : steps) {
    // Voice keeps coming between the listed chunks only when the step says so.
    EXPECT_EQ(chunk(aligner, step.t, step.text, false, step.level), step.updates) << "t=" << step.t;
  }
  EXPECT_EQ(aligner.state().pos, 4u);
}

TEST(AlignerState, VoiceThatNeverPausesTurnsLostAfterFourSeconds) {
  auto aligner = make_aligner(alphabet);
  std::vector<std::pair<std::uint64_t, std::vector<VoiceUpdate>>> seen;
  for (std::uint64_t t = 100; t <= 5000; t += 100) {
    auto updates = chunk(aligner, t, "zzz qqq");
    if (!updates.empty()) seen.emplace_back(t, updates);
  }
  using Seen = std::vector<std::pair<std::uint64_t, std::vector<VoiceUpdate>>>;
  EXPECT_EQ(seen, (Seen{{100, {update(std::nullopt, 0, following)}},
                        {4200, {update(std::nullopt, 0, lost)}}}));
}

TEST(AlignerState, GateAndLevelEdges) {
  auto aligner = make_aligner(alphabet);
  aligner.note_level(std::nanf(""), 100);
  EXPECT_EQ(aligner.evaluate_state(100), std::nullopt);  // NaN is never voice
  aligner.note_level(0.01f, 100);                        // equal to the gate is voice
  EXPECT_EQ(aligner.evaluate_state(100), update(std::nullopt, 0, following));
  aligner.set_gate(0.5f);
  aligner.note_level(0.2f, 900);
  EXPECT_EQ(aligner.evaluate_state(900), update(std::nullopt, 0, silent));
  // Times that run backwards saturate instead of wrapping.
  aligner.note_level(0.9f, 1000);
  EXPECT_EQ(aligner.evaluate_state(10), update(std::nullopt, 0, following));
}

TEST(AlignerMoves, TwoCorrectWordsMovePastTheSecond) {
  auto aligner = make_aligner(alphabet);
  EXPECT_EQ(
      chunk(aligner, 100, "Apple, bread!"),
      (std::vector<VoiceUpdate>{update(std::nullopt, 0, following), update(1, 1, following)}));
  EXPECT_EQ(aligner.state().pos, 2u);
}

TEST(AlignerMoves, NeedTwoWordsAndEnoughConfidence) {
  struct Case {
    std::string heard;
    std::size_t pos;
  };
  const Case cases[] = {
      {"apple", 0},              // one word never moves
      {"[unk] apple [unk]", 0},  // "[unk]" is not a word
      {"zzz apple", 0},          // a single match: Q = 1
      {"apple brexd", 2},        // 0.8 similarity still matches
      {"apple bxexd", 0},        // 0.6 does not
      {"zzzz yyyy xxxx apple bread", 2},
      {"zzzz yyyy xxxx wwww apple bread", 2},  // 4 / 8 = 0.5 is enough
      {"zzzz yyyy xxxx wwww apple brexd", 0},  // 3.6 / 8 is not
  };
  for (const auto& c : cases) {
    auto aligner = make_aligner(alphabet);
    chunk(aligner, 100, c.heard);
    EXPECT_EQ(aligner.state().pos, c.pos) << c.heard;
  }
}

TEST(AlignerMoves, LongJumpsNeedHigherConfidenceAndThreeMatches) {
  struct Case {
    std::string heard;
    std::size_t pos;
  };
  // mango, night, ocean are tokens 12 to 14: a move of 15 tokens.
  const Case cases[] = {
      {"qqqq mangx nighx oceax", 0},   // confidence 4.8 / 8 = 0.6: refused
      {"qqqq mango night oceax", 15},  // 5.6 / 8 = 0.7 with three matches: accepted
      {"mango night", 0},              // confidence 1 but only two matches
      {"eagle fruit grape", 7},        // up to 10 tokens needs nothing extra
  };
  for (const auto& c : cases) {
    auto aligner = make_aligner(alphabet);
    chunk(aligner, 100, c.heard);
    EXPECT_EQ(aligner.state().pos, c.pos) << c.heard;
  }
}

TEST(AlignerMoves, RepeatsKeepThePositionAndOnlyReportLeavingLost) {
  auto aligner = make_aligner(alphabet);
  chunk(aligner, 100, "apple bread chair dance");
  ASSERT_EQ(aligner.state().pos, 4u);
  EXPECT_TRUE(chunk(aligner, 200, "bread chair").empty());  // following already: nothing to say
  EXPECT_EQ(aligner.state().last_match, 200u);
  for (std::uint64_t t = 300; t <= 4300; t += 500) chunk(aligner, t);
  EXPECT_EQ(aligner.state().reported_state, lost);
  EXPECT_EQ(chunk(aligner, 4400, "bread chair"), std::vector<VoiceUpdate>{update(3, 1, following)});
  EXPECT_EQ(aligner.state().pos, 4u);
}

TEST(AlignerMoves, TheSamePartialTwiceIsAlignedOnce) {
  auto aligner = make_aligner(alphabet);
  chunk(aligner, 100, "apple bread");
  // Had the repeated partial been aligned again, each would count as a repeat
  // and refresh last_match; dropped, the state turns lost on time.
  std::vector<VoiceUpdate> updates;
  for (std::uint64_t t = 200; t <= 4600; t += 200) {
    for (auto& each : chunk(aligner, t, "apple bread")) updates.push_back(each);
  }
  EXPECT_EQ(updates, std::vector<VoiceUpdate>{update(1, 0, lost)});
  EXPECT_EQ(aligner.state().last_match, 100u);
}

TEST(AlignerMoves, ContextOfAFinalResultCarriesIntoTheNextPartial) {
  for (const bool final : {true, false}) {
    auto aligner = make_aligner(alphabet);
    chunk(aligner, 100, "apple bread chair", final);
    chunk(aligner, 200, "dance");
    EXPECT_EQ(aligner.state().pos, final ? 4u : 3u) << final;
  }
  auto aligner = make_aligner(alphabet);
  chunk(aligner, 100, "a b c d e f g h apple bread", true);
  EXPECT_EQ(aligner.state().context.at(Language::en),
            (std::vector<std::string>{"e", "f", "g", "h", "apple", "bread"}));
}

TEST(AlignerMoves, NumbersReadAnotherWayStillAlign) {
  auto aligner = make_aligner(script("In 1984 we met them."));
  chunk(aligner, 100, "in nineteen eighty four we");
  EXPECT_EQ(aligner.state().pos, 8u);  // in, six number tokens, we
  ASSERT_FALSE(aligner.state().pace_history.empty());
  EXPECT_EQ(aligner.state().pace_history.back().word, 2u);
}

TEST(AlignerMoves, OtherLanguageTokensAreNeverMatchedAndSkippedFree) {
  auto words = script("hello dear friends of mine world again");
  for (std::size_t k = 1; k <= 4; ++k) words[k].lang = Language::es;
  auto aligner = make_aligner(words);
  EXPECT_EQ(aligner.window_languages(), (std::vector<Language>{Language::en, Language::es}));
  chunk(aligner, 100, "dear friends");  // English words against Spanish tokens
  EXPECT_EQ(aligner.state().pos, 0u);
  chunk(aligner, 200, "hello world");
  EXPECT_EQ(aligner.state().pos, 6u);
  chunk(aligner, 300, "amigo mio", false, voice_level, Language::es);
  EXPECT_EQ(aligner.state().pos, 6u);  // only repeats of the Spanish words are left behind
}

TEST(AlignerWindow, EndsAtTheThirdSentenceStartOrNinetyTokensOn) {
  // 200 one-token words, a sentence every 10 words.
  std::vector<ScriptWord> sentences;
  std::vector<ScriptWord> plain;
  for (int k = 0; k < 200; ++k) {
    const std::string word = {char('a' + k / 26), char('a' + k % 26)};
    sentences.push_back({word, Language::en, k % 10 == 0});
    plain.push_back({word, Language::en, false});
  }
  struct Case {
    const std::vector<ScriptWord>* words;
    std::uint64_t pos;
    std::size_t start;
    std::size_t end;
  };
  const Case cases[] = {
      {&sentences, 0, 0, 30},      {&sentences, 15, 3, 40},     {&sentences, 20, 8, 50},
      {&sentences, 185, 173, 200}, {&sentences, 200, 188, 200}, {&plain, 0, 0, 90},
      {&plain, 150, 138, 200},     {&plain, 199, 187, 200},     {&plain, 5000, 188, 200},
  };
  for (const auto& c : cases) {
    auto aligner = make_aligner(*c.words, c.pos);
    const auto window = aligner.window();
    EXPECT_EQ(window.start, c.start) << c.pos;
    EXPECT_EQ(window.start + window.tokens.size(), c.end) << c.pos;
  }
  auto empty = make_aligner({});
  EXPECT_TRUE(empty.window().tokens.empty());
  EXPECT_TRUE(empty.window_languages().empty());
  EXPECT_TRUE(chunk(empty, 100, "apple bread").size() == 1);  // state only
}

TEST(AlignerSeek, RepositionsAndForgetsHistory) {
  auto aligner = make_aligner(alphabet);
  chunk(aligner, 100, "apple bread chair", true);
  aligner.seek(10, 500);
  EXPECT_EQ(aligner.state().pos, 10u);
  EXPECT_EQ(aligner.state().last_match, 500u);
  EXPECT_TRUE(aligner.state().pace_history.empty());
  EXPECT_TRUE(aligner.state().context.empty());
  EXPECT_EQ(aligner.state().reported_state, following);
  chunk(aligner, 600, "knife");  // no context left to pair it with
  EXPECT_EQ(aligner.state().pos, 10u);
  chunk(aligner, 700, "knife lemon");
  EXPECT_EQ(aligner.state().pos, 12u);

  aligner.seek(1000, 800);  // beyond the script: at the end, only repeats remain
  EXPECT_EQ(aligner.state().pos, 26u);
  EXPECT_EQ(aligner.window().tokens.size(), 12u);
  for (std::uint64_t t = 900; t <= 5100; t += 300) chunk(aligner, t);
  EXPECT_EQ(aligner.state().reported_state, lost);
  EXPECT_EQ(chunk(aligner, 5200, "yacht zebra"),
            std::vector<VoiceUpdate>{update(25, 1, following)});
}

TEST(AlignerPace, WordsPerMinuteOverTheLastTwentySeconds) {
  struct Case {
    std::uint64_t second_move_at;
    std::optional<float> wpm;
  };
  const Case cases[] = {
      {4999, std::nullopt},   // under 4 s apart
      {5000, 120.0f},         // words 1 -> 9 in 4 s
      {21000, 24.0f},         // 8 words in 20 s
      {21001, std::nullopt},  // the first move fell out of the window
  };
  for (const auto& c : cases) {
    auto aligner = make_aligner(alphabet);
    EXPECT_EQ(chunk(aligner, 1000, "apple bread").back().wpm, std::nullopt);
    const auto updates = chunk(aligner, c.second_move_at, "igloo jelly");
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back(), update(9, 1, following, c.wpm)) << c.second_move_at;
  }
}

namespace {

voice::AlignerConfig rule(bool require_new_evidence) {
  voice::AlignerConfig config;
  config.require_new_evidence = require_new_evidence;
  return config;
}

// A recogniser that grows its partial word by word over `text`, one chunk every 100 ms.
std::uint64_t read_aloud(Aligner& aligner, std::uint64_t t, std::string_view text) {
  std::string partial;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word; t += 100) {
    partial += (partial.empty() ? "" : " ") + word;
    chunk(aligner, t, partial);
  }
  return t;
}

}  // namespace

TEST(AlignerNewEvidence, AStrayCommonWordAheadDoesNotMoveThePosition) {
  struct Case {
    std::string script;
    std::size_t stray_at;  // token position of the stray "the"
  };
  // The number tokens in between cost nothing to skip, so the path through the
  // words already read reaches the stray word with their score and count.
  const Case cases[] = {
      {"Then we met in 2024 and the team grew.", 9},        // 5 tokens ahead of pos 4
      {"Then we met in 1,234,560 and the team grew.", 15},  // 11 tokens ahead
  };
  for (const auto& c : cases) {
    for (const bool mended : {true, false}) {
      auto aligner = make_aligner(script(c.script), 0, rule(mended));
      const auto t = read_aloud(aligner, 100, "then we met in");
      ASSERT_EQ(aligner.state().pos, 4u) << c.script;
      chunk(aligner, t, "then we met in the");
      // The earlier rule jumps to the stray word: the fault being mended.
      EXPECT_EQ(aligner.state().pos, mended ? 4u : c.stray_at + 1)
          << c.script << " mended=" << mended;
    }
  }
}

TEST(AlignerNewEvidence, CorrectWordsAfterASkippedSentenceMoveIt) {
  // The second sentence (10 tokens) is skipped; the move to the third is 13 tokens.
  const auto words = script(
      "Good evening everyone and thank you. We started this project three long years ago in "
      "Madrid. Nobody "
      "believed a small team could build it. So we listened. Then we built it anyway.");
  struct Case {
    std::string heard;
    std::size_t mended_pos;
    std::size_t earlier_pos;
  };
  const Case cases[] = {
      {"nobody believed a", 19, 19},  // three new matches: both rules move
      {"small team", 6, 21},          // two are enough for the earlier rule only
      {"nobody believed", 18, 18},    // ... unless one is a long word matched exactly
  };
  for (const auto& c : cases) {
    for (const bool mended : {true, false}) {
      auto aligner = make_aligner(words, 0, rule(mended));
      chunk(aligner, 100, "good evening everyone and thank you", true);
      ASSERT_EQ(aligner.state().pos, 6u);
      chunk(aligner, 2000, c.heard);
      EXPECT_EQ(aligner.state().pos, mended ? c.mended_pos : c.earlier_pos)
          << c.heard << " mended=" << mended;
    }
  }
}

TEST(AlignerNewEvidence, AShortMoveNeedsOnlyItsOwnMatch) {
  // "apple bread" already read; "chair" then a word matching nothing: the
  // chosen cell is chair's (row n - 1), its one new match enough for a move of one.
  auto aligner = make_aligner(alphabet);
  chunk(aligner, 100, "apple bread");
  chunk(aligner, 200, "apple bread chair zzzz");
  EXPECT_EQ(aligner.state().pos, 3u);
}

TEST(AlignerNewEvidence, ALoneWordMovesOnlyWhenItContinuesFromThePosition) {
  struct Case {
    std::string heard;
    std::size_t mended_pos;
    std::size_t earlier_pos;
  };
  const Case cases[] = {
      {"apple bread chair", 3, 3},        // the expected word
      {"apple bread dance", 4, 4},        // one word in between missed by the recogniser
      {"apple bread eagle", 5, 5},        // two in between, then a word that is not short
      {"apple bread fruit", 2, 2},        // three in between: a stray word as likely as a skip
      {"apple bread eagle fruit", 6, 6},  // two words in a row stand on their own
  };
  for (const auto& c : cases) {
    for (const bool mended : {true, false}) {
      auto aligner = make_aligner(alphabet, 0, rule(mended));
      chunk(aligner, 100, "apple bread");
      ASSERT_EQ(aligner.state().pos, 2u);
      chunk(aligner, 200, c.heard);
      EXPECT_EQ(aligner.state().pos, mended ? c.mended_pos : c.earlier_pos)
          << c.heard << " mended=" << mended;
    }
  }
}

// In a noisy room the recogniser loses short words first, and a fast reader's
// words run together: a lone word heard past two unheard tokens still
// continues the reading when both are short or it is not short itself; a
// short one past a longer missed word, or any word past three, may be a stray
// or misheard word and waits for more.
TEST(AlignerNewEvidence, ALoneWordMayFollowTwoMissedWords) {
  struct Case {
    std::string script;
    std::string heard;
    std::size_t pos;
  };
  const Case cases[] = {
      {"we saw a big red fox by the mill", "we saw red", 5},        // "a big" missed
      {"we saw a large red fox by the mill", "we saw red", 2},      // "a large", then a short word
      {"we saw a large brown fox by the mill", "we saw brown", 5},  // "a large", then a longer one
      {"we saw a big red fox by the mill", "we saw fox", 2},        // "a big red"
      {"we saw a big red fox by the mill", "we saw big", 4},        // one missed, as before
  };
  for (const auto& c : cases) {
    auto aligner = make_aligner(script(c.script));
    chunk(aligner, 100, "we saw");
    ASSERT_EQ(aligner.state().pos, 2u) << c.script;
    chunk(aligner, 200, c.heard);
    EXPECT_EQ(aligner.state().pos, c.pos) << c.script << " / " << c.heard;
  }
}

// A fast reader's words run together: heard straight on from the last three
// words read, a short word past two unheard ones of the same sentence
// continues the reading. After only two, when the words span a sentence start
// (words of the reader's own between sentences, a stray after a sentence's
// first words in noise) or for a word of one or two letters, it waits.
TEST(AlignerNewEvidence, AShortWordPastTwoMissedOnesFollowsThreeWordsReadInARow) {
  struct Case {
    std::string script;
    std::string read;
    std::string heard;
    std::size_t pos;
  };
  const Case cases[] = {
      {"we all saw a large red fox by the mill", "we all saw", "we all saw red", 6},
      {"we all saw a large red fox by the mill", "we all saw", "all saw red", 3},  // two read
      {"we all saw them. Then red was the fox", "we all saw", "we all saw red", 3},
      {"we saw. Them a large red fox", "we saw them", "we saw them red", 3},
      {"we all saw a large ox by the mill", "we all saw", "we all saw ox", 3},  // a tiny word
  };
  for (const auto& c : cases) {
    auto aligner = make_aligner(script(c.script));
    chunk(aligner, 100, c.read);
    ASSERT_EQ(aligner.state().pos, 3u) << c.script;
    chunk(aligner, 200, c.heard);
    EXPECT_EQ(aligner.state().pos, c.pos) << c.script << " / " << c.heard;
  }
}

namespace {

// A talk whose second paragraph (33 words) a reader may skip.
const auto talk = script(
    "Good evening and welcome to our spring meeting. "
    "Our treasurer has prepared the yearly accounts. They show a small surplus for the first time "
    "in years. Membership grew by a third. Volunteers painted the hall and the roof was finally "
    "repaired. "
    "Tonight we will vote on the plan for the harbour wall. Please keep your questions brief. "
    "After the vote there will be tea in the library.");
constexpr std::size_t tonight = 41;  // the first token after the skipped paragraph

// A partial growing by one word every `step` ms from `t`; the time of the last one.
std::uint64_t say_slowly(Aligner& aligner, std::uint64_t t, std::string_view text,
                         std::uint64_t step) {
  std::string partial;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word; t += step) {
    partial += (partial.empty() ? "" : " ") + word;
    chunk(aligner, t, partial);
  }
  return t - step;
}

}  // namespace

// A skipped paragraph lies beyond the window: once the reader has gone 1.5 s
// without a move, a run of four words heard in a row that fits one place
// further on only, and is not all tiny words, finds them there.
TEST(AlignerSearch, FindsAReaderWhoSkippedAParagraph) {
  struct Case {
    std::string heard;  // after "good evening ... meeting", one word every 400 ms
    std::size_t pos;
  };
  const Case cases[] = {
      {"tonight we will vote on the plan", tonight + 7},
      {"please keep your questions brief", tonight + 16},
      {"after the vote there will be tea", tonight + 23},
      {"tonight we will", 8},                // three words are not enough
      {"the plan was the hall and the", 8},  // "the hall and the" in a row, but tiny words
  };
  for (const auto& c : cases) {
    auto aligner = make_aligner(talk);
    const auto read = read_aloud(aligner, 100, "good evening and welcome to our spring meeting");
    ASSERT_EQ(aligner.state().pos, 8u);
    const auto last = say_slowly(aligner, read + 400, c.heard, 400);
    for (std::uint64_t t = last + 100; t <= last + 3000; t += 100) chunk(aligner, t, c.heard);
    EXPECT_EQ(aligner.state().pos, c.pos) << c.heard;
  }
}

// Words of the reader's own that happen to be four of the script's in a row
// twice further on fit no one place: the reader stays where they were
// until a longer run tells the places apart.
TEST(AlignerSearch, ARunFoundInTwoPlacesMovesNothing) {
  auto aligner = make_aligner(script(
      "Welcome back everyone. We open the floor. Our thanks go to the volunteers. Tickets sold "
      "out early. First we looked closely at the autumn fair. The band played late. Then we "
      "looked closely at the winter market. It rained all day."));
  const auto read = read_aloud(aligner, 100, "welcome back everyone");
  const auto last = say_slowly(aligner, read + 400, "we looked closely at", 400);
  for (std::uint64_t t = last + 100; t <= last + 3000; t += 100) chunk(aligner, t);
  EXPECT_EQ(aligner.state().pos, 3u);
  say_slowly(aligner, last + 3100, "we looked closely at the winter", 400);
  EXPECT_EQ(aligner.state().pos, 36u);  // "winter" tells the two apart
}

// While lost the prompter scrolls on at the reader's last pace (the default
// speed before any): the window moves with it, and holds while silent.
TEST(AlignerSearch, TheWindowMovesWithTheScrollingWhileLost) {
  auto aligner = make_aligner(talk);
  read_aloud(aligner, 100, "good evening and welcome to our spring meeting");
  EXPECT_EQ(aligner.anchor(), 8u);
  std::uint64_t t = 1000;
  for (; t <= 5000; t += 100) chunk(aligner, t, "zzz");
  ASSERT_EQ(aligner.state().reported_state, lost);
  for (; t <= 13'500; t += 100) chunk(aligner, t, "zzz");  // 8.6 s lost at 140 wpm: 20 words
  EXPECT_EQ(aligner.anchor(), 28u);
  EXPECT_EQ(aligner.window().start, 16u);
  for (; t <= 20'000; t += 100) chunk(aligner, t, "", false, quiet);
  EXPECT_EQ(aligner.anchor(), 29u);  // 0.7 s more until the silence was heard
  chunk(aligner, t,
        "membership grew by");  // behind the scrolled place, still ahead of the reader's
  EXPECT_EQ(aligner.state().pos, 29u);
  EXPECT_EQ(aligner.anchor(), 29u);
}

// With follow_back, a reader who starts one of the last three sentences again
// is followed back once four words of it are heard from its first (or second)
// word; otherwise, and with it off, repeats keep the place.
TEST(AlignerRetake, StartingAnEarlierSentenceAgainTakesThePlaceBackWhenAsked) {
  const auto words = script(
      "Welcome back everyone. We open our meeting tonight with good news. Our harbour wall is "
      "finally finished. The council paid for most of it.");
  struct Case {
    std::string heard;
    std::size_t pos_on;
  };
  const Case cases[] = {
      {"our harbour wall is", 15},           // the sentence being read
      {"we open our meeting", 7},            // the one before
      {"open our meeting tonight", 8},       // its first word unheard
      {"we open their meeting tonight", 8},  // one word misheard
      {"our harbour wall", 17},              // three words are not enough
      {"our meeting tonight with", 17},      // from the middle of a sentence
      {"welcome back everyone we", 17},      // three sentences back
  };
  for (const auto& c : cases) {
    for (const bool on : {true, false}) {
      voice::AlignerConfig config;
      config.follow_back = on;
      auto aligner = make_aligner(words, 0, config);
      const auto t = read_aloud(aligner, 100,
                                "welcome back everyone we open our meeting tonight with good news "
                                "our harbour wall is finally finished");
      chunk(aligner, t, "our harbour wall is finally finished", true);
      ASSERT_EQ(aligner.state().pos, 17u);
      read_aloud(aligner, t + 500, c.heard);
      EXPECT_EQ(aligner.state().pos, on ? c.pos_on : 17u) << c.heard << " on=" << on;
    }
  }
}
