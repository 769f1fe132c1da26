/*
 * Checks the text normalisation that turns script words into tokens and per-language vocabularies.
 * It covers splitting words into pieces at separators, the accent-free match form and the
 * accent-keeping vocabulary form, English and Spanish number words, and number parsing with
 * decimal marks and percent. Token lists record, for each token, the index of its source word and
 * whether it came from a number, along with sentence starts given as token positions. start_token
 * maps a word index back to a token position, and vocabularies are built per language in
 * first-seen order.
 */
#include "voice/normalize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using voice::Language;
using voice::ScriptWord;

namespace {

using Strings = std::vector<std::string>;

// Keeps only each token's text so cases can compare plain string lists.
std::vector<std::string> texts(const voice::TokenList& list) {
  std::vector<std::string> out;
  for (const auto& token : list.tokens) out.push_back(token.text);
  return out;
}

// Wraps the text as a one-word script in the given language, not marked as a sentence start.
voice::TokenList tokens_of(std::string text, Language lang) {
  const std::vector<ScriptWord> words = {{std::move(text), lang, false}};
  return voice::build_tokens(words);
}

// at(lang) finds the entry because every language in the script gets one, even when its words
// yield nothing.
Strings vocabulary_of(std::string text, Language lang) {
  const std::vector<ScriptWord> words = {{std::move(text), lang, false}};
  return voice::build_vocabulary(words).at(lang).words();
}

}  // namespace

// A leading separator yields an empty first piece, a lone separator two empty pieces and an empty
// word one empty piece, so in these cases the piece count is the separator count plus one.
TEST(SplitPieces, CutsAtEverySeparatorAndKeepsEmptyPieces) {
  struct Case {
    std::string word;
    std::vector<std::string_view> pieces;
  };
  const Case cases[] = {
      {"well-known", {"well", "known"}},
      {"and/or", {"and", "or"}},
      {"-5", {"", "5"}},
      {"e-mail", {"e", "mail"}},
      {"a\u2010b\u2013c\u2014d", {"a", "b", "c", "d"}},
      {"\u2014", {"", ""}},
      {"plain", {"plain"}},
      {"", {""}},
      // U+2012 (figure dash) is not a separator.
      {"a\u2012b", {"a\u2012b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(voice::split_pieces(c.word), c.pieces) << c.word;
}

// The expected forms are lower-cased and canonically decomposed, with marks in U+0300..U+036F,
// other non-alphanumeric code points and malformed bytes removed; numeric characters survive and
// are lower-cased where they have a lower case.
TEST(MatchForm, StripsAccentsCaseAndEverythingNotAlphanumeric) {
  const std::pair<std::string, std::string> cases[] = {
      {"Está", "esta"},
      {"don't", "dont"},
      {"don\u2019t", "dont"},
      {"Ñandú,", "nandu"},
      {"[unk]", "unk"},
      {"\u2014", ""},
      {"¿Qué?", "que"},
      {"A4", "a4"},
      {"İstanbul", "istanbul"},  // full lower-casing gives i + U+0307, which is not kept
      {"ǅemal", "ǆemal"},        // title-case digraph: NFD leaves it whole
      {"Ⅻ", "ⅻ"},                // Numeric (letter number), lower-cased
      {"²", "²"},                // canonical decomposition only; Numeric (other)
      {"ΑΘΗΝΑ", "αθηνα"},
      {"\xff\xfe"
       "ab",
       "ab"},                                        // malformed bytes are skipped
      {"e\u0301\u0327", "e"},                        // marks in U+0300..U+036F go
      {"\u05D0\u05B8\u05B0", "\u05D0\u05B0\u05B8"},  // kept marks come out canonically ordered
  };
  for (const auto& [text, form] : cases) EXPECT_EQ(voice::match_form(text), form) << text;
}

TEST(VocabularyForm, KeepsAccentsAndInnerApostrophes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Don't", "don't"}, {"'Hola',", "hola"}, {"Está", "está"}, {"don\u2019t", "dont"},
      {"¿Qué?", "qué"},   {"'''", ""},         {"R2D2", "rd"},   {"ÉLAN", "élan"},
  };
  for (const auto& [piece, form] : cases) EXPECT_EQ(voice::vocabulary_form(piece), form) << piece;
}

// Groups are read without "and", and empty groups are skipped. Worked: 1200000000 reads as one
// billion, then two hundred million.
TEST(NumberWords, English) {
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "zero"},
      {7, "seven"},
      {19, "nineteen"},
      {40, "forty"},
      {42, "forty two"},
      {100, "one hundred"},
      {105, "one hundred five"},
      {999, "nine hundred ninety nine"},
      {1000, "one thousand"},
      {2024, "two thousand twenty four"},
      {1000001, "one million one"},
      {1200000000, "one billion two hundred million"},
      {1000000000000, "one trillion"},
      {1000000000001, "one trillion one"},
      {999999999999999,
       "nine hundred ninety nine trillion nine hundred ninety nine billion nine hundred ninety "
       "nine million nine hundred ninety nine thousand nine hundred ninety nine"},
      // Above 10^15 only the trillion group below a thousand is read.
      {1000000000000000, "zero trillion"},
  };
  for (const auto& [n, words] : cases) EXPECT_EQ(voice::number_words_en(n), words) << n;
}

// Apocope shortens uno to un and veintiuno to veintiún before mil, millón and millones, as 21000
// and 31000 show, yet 101000 keeps ciento uno. 100 alone is cien, and 10^12 reads as un millón
// millones.
TEST(NumberWords, SpanishWithApocope) {
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "cero"},
      {1, "uno"},
      {16, "dieciséis"},
      {21, "veintiuno"},
      {42, "cuarenta y dos"},
      {100, "cien"},
      {101, "ciento uno"},
      {200, "doscientos"},
      {999, "novecientos noventa y nueve"},
      {1000, "mil"},
      {1001, "mil uno"},
      {21000, "veintiún mil"},
      {31000, "treinta y un mil"},
      {101000, "ciento uno mil"},
      {200000, "doscientos mil"},
      {1000000, "un millón"},
      {1500000, "un millón quinientos mil"},
      {2000000, "dos millones"},
      {21000000, "veintiún millones"},
      {1000000000, "mil millones"},
      {41000000000, "cuarenta y un mil millones"},
      {1000000000000, "un millón millones"},
  };
  for (const auto& [n, words] : cases) EXPECT_EQ(voice::number_words_es(n), words) << n;
}

// Tokens use the match form, so veintiún and millón lose their accents.
TEST(NumberTokens, PutsEachWordInMatchForm) {
  EXPECT_EQ(voice::number_tokens(16, Language::es), Strings({"dieciseis"}));
  EXPECT_EQ(voice::number_tokens(21000000, Language::es), Strings({"veintiun", "millones"}));
  EXPECT_EQ(voice::number_tokens(1000000, Language::es), Strings({"un", "millon"}));
  EXPECT_EQ(voice::number_tokens(42, Language::en), Strings({"forty", "two"}));
}

// In these cases a separator before three digits groups thousands, and otherwise it is the decimal
// mark, whose digits are read one by one. So 3.05 gives three point zero five, and in 12.345,67
// the dot groups while the comma is decimal. Stray separators and letters drop out, and an integer
// beyond 64 bits loses only its integer words.
TEST(BuildTokens, NumbersDecimalMarksAndPercent) {
  struct Case {
    std::string text;
    Language lang;
    Strings tokens;
  };
  const Case cases[] = {
      {"25%", Language::en, {"twenty", "five", "percent"}},
      {"25%", Language::es, {"veinticinco", "por", "ciento"}},
      {"3.5", Language::en, {"three", "point", "five"}},
      {"3.05", Language::en, {"three", "point", "zero", "five"}},
      {"2,50", Language::es, {"dos", "coma", "cinco", "cero"}},
      {"1,000", Language::en, {"one", "thousand"}},
      {"1.000", Language::en, {"one", "thousand"}},
      {"12.345,67",
       Language::en,
       {"twelve", "thousand", "three", "hundred", "forty", "five", "point", "six", "seven"}},
      {".5", Language::en, {"five"}},
      {"5.", Language::en, {"five"}},
      {"1..5", Language::en, {"one", "point", "five"}},
      {",5%", Language::en, {"five", "percent"}},
      {"1984", Language::en, {"one", "thousand", "nine", "hundred", "eighty", "four"}},
      {"A4", Language::en, {"four"}},
      {"99999999999999999999", Language::en, {}},  // beyond 64 bits: no integer words
      {"99999999999999999999.5", Language::en, {"point", "five"}},
      {"(1)", Language::es, {"uno"}},
  };
  for (const auto& c : cases) {
    const auto list = tokens_of(c.text, c.lang);
    EXPECT_EQ(texts(list), c.tokens) << c.text;
    // Every token of a number is flagged from_number and carries the word's language.
    for (const auto& token : list.tokens) {
      EXPECT_TRUE(token.from_number) << c.text;
      EXPECT_EQ(token.lang, c.lang) << c.text;
    }
  }
}

// Sentence starts are token positions: word 2 has no token, so its start moves to the next token,
// que at position 3, and word 4 starts at veinticinco, position 4.
TEST(BuildTokens, WordsPiecesAndSentenceStarts) {
  const std::vector<ScriptWord> words = {
      {"Hello,", Language::en, true},       // 0
      {"well-known", Language::en, false},  // 1
      {"—", Language::en, true},            // 2: no token; its sentence start points at word 3
      {"¿Qué?", Language::es, false},       // 3
      {"25%", Language::es, true},          // 4
      {"e-mail", Language::en, false},      // 5
  };
  const auto list = voice::build_tokens(words);
  const std::vector<voice::ScriptToken> expected = {
      {"hello", 0, false, Language::en},      {"well", 1, false, Language::en},
      {"known", 1, false, Language::en},      {"que", 3, false, Language::es},
      {"veinticinco", 4, true, Language::es}, {"por", 4, true, Language::es},
      {"ciento", 4, true, Language::es},      {"e", 5, false, Language::en},
      {"mail", 5, false, Language::en},
  };
  EXPECT_EQ(list.tokens, expected);
  EXPECT_EQ(list.sentence_starts, (std::vector<std::size_t>{0, 3, 4}));
}

// A trailing sentence start with no tokens after it equals tokens.size(), here 1, so it must be
// treated as one past the end.
TEST(BuildTokens, SentenceStartOnTrailingWordWithoutTokensPointsPastTheEnd) {
  const std::vector<ScriptWord> words = {{"one", Language::en, true}, {"...", Language::en, true}};
  const auto list = voice::build_tokens(words);
  EXPECT_EQ(list.tokens.size(), 1u);
  EXPECT_EQ(list.sentence_starts, (std::vector<std::size_t>{0, 1}));
}

// Besides a number's own words, the vocabulary adds its language's helper words (point, percent,
// and, hundred, or coma, por, ciento, y) once each. 1984 and 1900 add year readings while 2100
// adds none. Entries keep accents and first-seen order, and an integer beyond 64 bits contributes
// only zero or cero.
TEST(BuildVocabulary, WordsAndNumbersInInsertionOrder) {
  struct Case {
    std::string text;
    Language lang;
    Strings vocabulary;
  };
  const Case cases[] = {
      {"Don't", Language::en, {"don't"}},
      {"¿Qué?", Language::es, {"qué"}},
      {"—", Language::en, {}},
      {"3.5", Language::en, {"thirty", "five", "point", "percent", "and", "hundred"}},
      {"25%", Language::es, {"veinticinco", "coma", "por", "ciento", "y"}},
      {"1984",
       Language::en,
       {"one", "thousand", "nine", "hundred", "eighty", "four", "nineteen", "oh", "point",
        "percent", "and"}},
      {"1900",
       Language::en,
       {"one", "thousand", "nine", "hundred", "nineteen", "zero", "oh", "point", "percent", "and"}},
      {"2100",
       Language::en,
       {"two", "thousand", "one", "hundred", "point", "percent", "and"}},  // no year form
      {"99999999999999999999", Language::en, {"zero", "point", "percent", "and", "hundred"}},
      {"99999999999999999999", Language::es, {"cero", "coma", "por", "ciento", "y"}},
      {"21000", Language::es, {"veintiún", "mil", "coma", "por", "ciento", "y"}},
      {"well-known/known", Language::en, {"well", "known"}},
  };
  for (const auto& c : cases) EXPECT_EQ(vocabulary_of(c.text, c.lang), c.vocabulary) << c.text;
}

// A word yielding nothing still creates its language's entry, so es exists with no words. Hello
// and hello collapse to one entry after lower-casing, and an empty script gives an empty map.
TEST(BuildVocabulary, EveryLanguageOfTheScriptHasAnEntry) {
  const std::vector<ScriptWord> words = {
      {"Hello", Language::en, false}, {"—", Language::es, false}, {"hello", Language::en, false}};
  const auto vocabularies = voice::build_vocabulary(words);
  ASSERT_EQ(vocabularies.size(), 2u);
  EXPECT_EQ(vocabularies.at(Language::en).words(), Strings({"hello"}));
  EXPECT_TRUE(vocabularies.at(Language::es).words().empty());
  EXPECT_TRUE(voice::build_vocabulary({}).empty());
}

// The vocabulary form of Está matches the first word's bytes and is dropped, while esta differs in
// bytes and stays.
TEST(BuildVocabulary, DistinctByExactBytes) {
  const std::vector<ScriptWord> words = {
      {"está", Language::es, false}, {"esta", Language::es, false}, {"Está", Language::es, false}};
  EXPECT_EQ(voice::build_vocabulary(words).at(Language::es).words(), Strings({"está", "esta"}));
}

// start_token gives the position of the first token whose source word is at or after the given
// one. Word 1 has no tokens, so it maps to go at 2, and words past the end map to tokens.size().
TEST(StartToken, FirstTokenOfTheWordOrLater) {
  const std::vector<ScriptWord> words = {
      {"25", Language::en, false}, {"—", Language::en, false}, {"go", Language::en, false}};
  const auto list = voice::build_tokens(words);  // twenty(0) five(0) go(2)
  const std::pair<std::uint64_t, std::size_t> cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}, {1000, 3}};
  for (const auto& [word, position] : cases) {
    EXPECT_EQ(voice::start_token(list.tokens, word), position) << word;
  }
  EXPECT_EQ(voice::start_token({}, 0), 0u);
}
