#pragma once
// Spoken forms of script words and recognised words, so that the two can be
// compared: number words in English and Spanish, the recogniser's vocabulary
// and the token list the aligner walks.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace voice {

enum class Language : std::uint8_t { en = 0, es = 1 };

// "en" / "es" on the wire; anything else is not a language of ours.
std::optional<Language> parse_language(std::string_view code);
std::string_view language_code(Language lang);

struct ScriptWord {
  std::string text;
  Language lang = Language::en;
  bool sentence_start = false;
};

// The words a recogniser may return, in order of first insertion, each once
// (compared by exact bytes).
class Vocabulary {
 public:
  // `acronym`: this occurrence was written as an acronym (see is_acronym_written).
  void add(std::string word, bool acronym = false);
  const std::vector<std::string>& words() const { return words_; }
  // Written as an acronym at least once: a reader may spell it out.
  bool is_acronym(const std::string& word) const { return acronyms_.contains(word); }

 private:
  std::vector<std::string> words_;
  std::unordered_set<std::string> seen_;
  std::unordered_set<std::string> acronyms_;
};

// Two capitals or more, and at least as many capitals as small letters:
// "GDPR", "gRPC", "iOS", but not "McDonald" or "Ana".
bool is_acronym_written(std::string_view piece);

using Vocabularies = std::map<Language, Vocabulary>;

struct ScriptToken {
  std::string text;  // match form, never empty
  std::uint64_t word = 0;
  bool from_number = false;
  Language lang = Language::en;

  friend bool operator==(const ScriptToken&, const ScriptToken&) = default;
};

struct TokenList {
  std::vector<ScriptToken> tokens;
  std::vector<std::size_t> sentence_starts;  // ascending token positions
};

// Cuts at hyphen-minus, solidus, hyphen, en dash and em dash; pieces may be empty.
std::vector<std::string_view> split_pieces(std::string_view word);

// NFD, accents U+0300..U+036F dropped, full lower-casing, only alphanumerics kept.
// Allocates nothing beyond the returned string.
std::string match_form(std::string_view text);

// Full lower-casing with accents kept; Alphabetic characters and the ASCII
// apostrophe kept, apostrophes trimmed at both ends.
std::string vocabulary_form(std::string_view piece);

std::string number_words_en(std::uint64_t n);
std::string number_words_es(std::uint64_t n);

// The words of n in match form, empties dropped.
std::vector<std::string> number_tokens(std::uint64_t n, Language lang);

Vocabularies build_vocabulary(std::span<const ScriptWord> words);
TokenList build_tokens(std::span<const ScriptWord> words);

// Position of the first token of word start_word or later; the token count if none.
std::size_t start_token(std::span<const ScriptToken> tokens, std::uint64_t start_word);

}  // namespace voice
