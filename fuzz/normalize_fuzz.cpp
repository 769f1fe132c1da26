// Script words of any bytes through every normalisation entry point: nothing
// crashes, tokens are never empty, word indices never decrease, sentence
// starts ascend and stay within the token list.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz_check.h"
#include "voice/normalize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Any 64-bit value, up to the largest, is spelled out in both languages; each spelling must have
  // at least one token and no empty token.
  const std::uint64_t number = input.ConsumeIntegral<std::uint64_t>();
  for (const auto lang : {voice::Language::en, voice::Language::es}) {
    const auto tokens = voice::number_tokens(number, lang);
    FUZZ_CHECK(!tokens.empty());
    for (const auto& token : tokens) FUZZ_CHECK(!token.empty());
  }

  std::vector<voice::ScriptWord> words;
  std::size_t sentence_flags = 0;
  // At most 256 words, each of up to 64 arbitrary bytes, so empty text and invalid UTF-8 both
  // reach every entry point.
  while (input.remaining_bytes() > 0 && words.size() < 256) {
    const auto lang = input.ConsumeBool() ? voice::Language::es : voice::Language::en;
    const bool sentence_start = input.ConsumeBool();
    // build_tokens must give exactly one sentence start per flagged word, even for a word that
    // yields no tokens, so a start may equal the token count.
    sentence_flags += sentence_start ? 1 : 0;
    words.push_back({input.ConsumeRandomLengthString(64), lang, sentence_start});
  }

  for (const auto& word : words) {
    // Hyphens and slashes split a word, so no piece may still hold one.
    for (const auto piece : voice::split_pieces(word.text)) {
      FUZZ_CHECK(piece.find('-') == std::string_view::npos &&
                 piece.find('/') == std::string_view::npos);
      const auto form = voice::match_form(piece);
      // Bytes of 0x80 and above pass unchecked, so non-ASCII letters may remain in the match form.
      for (const char c : form) {  // of ASCII only lower-case letters and digits survive
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') ||
                   (c >= '0' && c <= '9'));
      }
      const auto vocabulary = voice::vocabulary_form(piece);
      // An empty vocabulary form is allowed; otherwise it must not begin or end with an
      // apostrophe.
      FUZZ_CHECK(vocabulary.empty() || (vocabulary.front() != '\'' && vocabulary.back() != '\''));
    }
  }

  const auto list = voice::build_tokens(words);
  std::uint64_t previous_word = 0;
  for (const auto& token : list.tokens) {
    FUZZ_CHECK(!token.text.empty());
    // Each token names a valid word, never an earlier one than the token before it, and carries
    // that word's language.
    FUZZ_CHECK(token.word >= previous_word && token.word < words.size());
    FUZZ_CHECK(token.lang == words[token.word].lang);
    previous_word = token.word;
  }
  FUZZ_CHECK(list.sentence_starts.size() == sentence_flags);
  for (std::size_t k = 0; k < list.sentence_starts.size(); ++k) {
    FUZZ_CHECK(list.sentence_starts[k] <= list.tokens.size());
    FUZZ_CHECK(k == 0 || list.sentence_starts[k - 1] <= list.sentence_starts[k]);
  }
  // The loop goes one past the last word, so the result must be the token count or the index of a
  // token of that word or a later one.
  for (std::uint64_t word = 0; word <= words.size(); ++word) {
    const auto position = voice::start_token(list.tokens, word);
    FUZZ_CHECK(position <= list.tokens.size());
    FUZZ_CHECK(position == list.tokens.size() || list.tokens[position].word >= word);
  }

  const auto vocabularies = voice::build_vocabulary(words);
  // Every language any word uses has a vocabulary, even when its words are empty, and no
  // vocabulary entry is empty.
  for (const auto& word : words) FUZZ_CHECK(vocabularies.contains(word.lang));
  for (const auto& [lang, vocabulary] : vocabularies) {
    for (const auto& entry : vocabulary.words()) FUZZ_CHECK(!entry.empty());
  }
  return 0;
}
