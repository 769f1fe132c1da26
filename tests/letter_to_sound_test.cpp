#include "voice/letter_to_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voice/normalize.h"
#include "voice/pronouncers.h"

using voice::Language;
using Forms = std::vector<std::string>;

namespace {

// A dictionary of a few words, as the model folder's would give them.
voice::Pronouncer english() {
  return voice::english_pronouncer(
      {{"nasa", {"N AE S AH"}}, {"us", {"AH S"}}, {"nineteen", {"N AY N T IY N"}}});
}

}  // namespace

// eSpeak NG is not built for Windows: there the phonemiser answers nothing.
#ifdef _WIN32
constexpr bool kPhonemiser = false;
#else
constexpr bool kPhonemiser = true;
#endif
constexpr const char* kNoPhonemiser = "no letter-to-sound on Windows: eSpeak NG is not built there";

TEST(LetterToSound, EnglishWordsTheDictionaryLacksAreSaidByEspeak) {
  if (!kPhonemiser) GTEST_SKIP() << kNoPhonemiser;
  const struct {
    const char* word;
    bool acronym;
    Forms forms;
  } cases[] = {
      // Drug and people's names.
      {"dapagliflozin", false, {"D AE P AH G L IH F L AH Z IH N"}},
      {"spironolactone", false, {"S P AY ER N AH L AE K T OW N"}},
      {"okonkwo", false, {"AA K AO NG K W OW"}},
      {"o'neill", false, {"OW N IY L"}},
      {"schrödinger", false, {"SH R ER D IH NG G ER"}},
      // Acronyms: as eSpeak reads the word, and spelled out.
      {"aws", true, {"AO Z", "EY D AH B AH L Y UW EH S"}},
      {"gdpr", true, {"JH IY D IY P IY AA R"}},   // eSpeak spells it too: once
      {"grpc", false, {"JH IY AA R P IY S IY"}},  // unsayable: eSpeak spells it
      // A dictionary word keeps its entry; written as an acronym it is also spelled.
      {"nasa", false, {"N AE S AH"}},
      {"us", true, {"AH S", "Y UW EH S"}},
  };
  const auto say = english();
  for (const auto& c : cases) EXPECT_EQ(say(c.word, c.acronym), c.forms) << c.word;
}

TEST(LetterToSound, SpanishWordsBySpellingRulesAndAcronymsBySpanishLetterNames) {
  const struct {
    const char* word;
    bool acronym;
    Forms forms;
  } cases[] = {
      {"jiménez", false, {"HH IY M EH N EH S", "HH IY M EH N EH TH", "HH IY M EY N EY S"}},
      {"íñigo", false, {"IY N Y IY G OW"}},
      {"onu", true, {"OW N UW", "OW EH N EY UW"}},
      {"pp", true, {"P P", "P EY P EY"}},
  };
  const auto say = voice::spanish_pronouncer();
  for (const auto& c : cases) EXPECT_EQ(say(c.word, c.acronym), c.forms) << c.word;
}

TEST(LetterToSound, WordsWithDigitsKeepTheNumberWords) {
  if (!kPhonemiser) GTEST_SKIP() << kNoPhonemiser;
  const voice::ScriptWord words[] = {{"COVID-19", Language::en, true}};
  const auto vocabulary = voice::build_vocabulary(words).at(Language::en);
  EXPECT_EQ(vocabulary.words(), (Forms{"covid", "nineteen", "point", "percent", "and", "hundred"}));
  EXPECT_TRUE(vocabulary.is_acronym("covid"));
  EXPECT_FALSE(vocabulary.is_acronym("nineteen"));
  const auto say = english();
  EXPECT_EQ(say("nineteen", false), Forms{"N AY N T IY N"});
  EXPECT_EQ(say("covid", true), (Forms{"K AA V IH D", "S IY OW V IY AY D IY"}));
}

TEST(LetterToSound, WhatCannotBeSaidGivesNothingAndNeverFails) {
  if (!kPhonemiser) GTEST_SKIP() << kNoPhonemiser;
  const auto say = english();
  EXPECT_EQ(say("", false), Forms{});
  EXPECT_EQ(say("'", false), Forms{});
  EXPECT_EQ(say(std::string(300, 'x'), false), Forms{});  // longer than any word read aloud
  EXPECT_FALSE(say("東京", false).empty());  // eSpeak names the characters: something to hear
}

TEST(LetterToSound, EspeakPhonemesMapOntoTheModelsPhones) {
  const struct {
    const char* espeak;
    const char* cmu;
  } cases[] = {
      {"t 'aI l @ n ,0 l", "T AY L AH N AA L"},           // stress marks dropped
      {"s p 'aI3 n", "S P AY ER N"},                      // a name cut into known parts
      {"h 'E l oU _| w '3: l d", "HH EH L OW W ER L D"},  // pauses say nothing
      {"(fr) b 'O~ Z u r (en)", "B AO ZH UW R"},          // language marks say nothing
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(voice::cmu_from_espeak(c.espeak), c.cmu) << c.espeak;
}

TEST(LetterToSound, SpelledOutInEachLanguagesLetterNames) {
  EXPECT_EQ(voice::spelled_out("gRPC", Language::en), "JH IY AA R P IY S IY");
  EXPECT_EQ(voice::spelled_out("año", Language::es), "AA EH N Y EY OW");
  EXPECT_EQ(voice::spelled_out("é-1", Language::es), "EY");
  EXPECT_EQ(voice::spelled_out("42", Language::en), "");
}

TEST(Vocabulary, AcronymsAreTheWordsWrittenWithCapitals) {
  const struct {
    const char* written;
    bool acronym;
  } cases[] = {{"GDPR", true}, {"gRPC", true},      {"iOS", true}, {"NASA's", true},
               {"Ana", false}, {"McDonald", false}, {"I", false},  {"ÉLAN", true}};
  for (const auto& c : cases)
    EXPECT_EQ(voice::is_acronym_written(c.written), c.acronym) << c.written;
}
