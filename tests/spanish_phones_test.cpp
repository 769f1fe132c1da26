#include "voice/spanish_phones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using voice::spanish_phones;
using Pronunciations = std::vector<std::string>;

TEST(SpanishPhones, EachSpellingRule) {
  const struct {
    const char* word;
    const char* phones;
  } cases[] = {
      {"mesa", "M EH S AA"},                // plain vowels and consonants
      {"chico", "CH IY K OW"},              // ch
      {"calle", "K AA Y EH"},               // ll
      {"perro", "P EH R OW"},               // rr is one sound
      {"queso", "K EH S OW"},               // the u of qu is silent
      {"guerra", "G EH R AA"},              // ... and of gu before e/i
      {"pingüino", "P IY N G W IY N OW"},   // gü says it
      {"gato", "G AA T OW"},                // g before a/o/u
      {"gente", "HH EH N T EH"},            // g before e/i
      {"hola", "OW L AA"},                  // silent h
      {"niño", "N IY N Y OW"},              // ñ
      {"jamón", "HH AA M OW N"},            // j, and an accent changes no sound
      {"vaca", "B AA K AA"},                // v is b
      {"examen", "EH K S AA M EH N"},       // x
      {"xilófono", "S IY L OW F OW N OW"},  // x starting a word
      {"bueno", "B W EH N OW"},             // rising diphthong: u glides
      {"tiene", "T Y EH N EH"},             // ... and i
      {"aire", "AY R EH"},                  // falling diphthongs
      {"peine", "P EY N EH"},
      {"causa", "K AW S AA"},
      {"día", "D IY AA"},  // an accented í keeps its own syllable
      {"hoy", "OY"},       // y as a vowel at the end of a word
      {"muy", "M UW IY"},
      {"y", "IY"},                // ... and alone
      {"ayer", "AA Y EH R"},      // y before a vowel is a consonant
      {"kilo", "K IY L OW"},      // k
      {"whisky", "W IY S K IY"},  // w
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spanish_phones(c.word), Pronunciations{c.phones}) << c.word;
  }
}

TEST(SpanishPhones, CBeforeEIAndZAreSaidBothWays) {
  const struct {
    const char* word;
    Pronunciations phones;
  } cases[] = {
      {"cena", {"S EH N AA", "TH EH N AA"}},
      {"zapato", {"S AA P AA T OW", "TH AA P AA T OW"}},
      {"casa", {"K AA S AA"}},  // c before a is k: one way only
  };
  for (const auto& c : cases) EXPECT_EQ(spanish_phones(c.word), c.phones) << c.word;
}

TEST(SpanishPhones, WordsCombiningRules) {
  const struct {
    const char* word;
    Pronunciations phones;
  } cases[] = {
      {"ciudad", {"S Y UW D AA D", "TH Y UW D AA D"}},
      {"cuidado", {"K W IY D AA D OW"}},
      {"guitarra", {"G IY T AA R AA"}},
      {"hielo", {"Y EH L OW"}},
      {"huevo", {"W EH B OW"}},
      {"quechua", {"K EH CH W AA"}},
      {"lluvia", {"Y UW B Y AA"}},
      {"veinticinco", {"B EY N T IY S IY N K OW", "B EY N T IY TH IY N K OW"}},
      {"cigüeña", {"S IY G W EH N Y AA", "TH IY G W EH N Y AA"}},
      {"Año", {"AA N Y OW"}},  // capitals read as their small letters
  };
  for (const auto& c : cases) EXPECT_EQ(spanish_phones(c.word), c.phones) << c.word;
}

TEST(SpanishPhones, NothingToSayGivesNoPronunciation) {
  for (const char* word : {"", "h", "'", "123", "日本"}) {
    EXPECT_TRUE(spanish_phones(word).empty()) << word;
  }
  // Letters outside the alphabet are passed over, the rest is said.
  EXPECT_EQ(spanish_phones("l'aire"), Pronunciations{"L AY R EH"});
}

TEST(SpanishPronunciations, AddTheFirstFormWithEveryPlainEAsEYThenEveryRAsD) {
  const struct {
    const char* word;
    Pronunciations phones;
  } cases[] = {
      {"mesa", {"M EH S AA", "M EY S AA"}},
      {"peine", {"P EY N EH", "P EY N EY"}},  // the diphthong stays; the plain e changes
      {"pero", {"P EH R OW", "P EY R OW", "P EY D OW"}},
      {"perro", {"P EH R OW", "P EY R OW", "P EY D OW"}},
      {"rojo", {"R OW HH OW", "D OW HH OW"}},              // no e: only the r form
      {"cena", {"S EH N AA", "TH EH N AA", "S EY N AA"}},  // after both sibilants
      {"casa", {"K AA S AA"}},                             // neither: nothing added
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(voice::spanish_pronunciations(c.word), c.phones) << c.word;
}
