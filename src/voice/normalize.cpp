/*
 * Turns script text into the forms the recogniser matches against. build_vocabulary collects, per
 * language, the distinct words to listen for, noting those written as acronyms. build_tokens turns
 * each script word into tokens that keep the index of the word they came from, plus where each
 * sentence starts. Both cut words into pieces at hyphens, slashes and dashes, and send any piece
 * holding a digit down the number path, which reads the digits and spells them as English or
 * Spanish number words. match_form gives every token its comparable form: each code point
 * decomposed, its marks put in canonical order, diacritics dropped, lower-cased, letters and
 * digits only.
 */
#include "voice/normalize.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <limits>

#include "voice/utf8.h"

namespace voice {

// Only the exact lower-case codes match; "EN" or "en-US" give none.
std::optional<Language> parse_language(std::string_view code) {
  if (code == "en") return Language::en;
  if (code == "es") return Language::es;
  return std::nullopt;
}

// Every language other than es answers "en".
std::string_view language_code(Language lang) { return lang == Language::es ? "es" : "en"; }

// The acronym mark is kept even for a word already seen, so a later capitalised spelling marks the
// earlier plain word too; words_ keeps first-seen order without duplicates.
void Vocabulary::add(std::string word, bool acronym) {
  if (acronym) acronyms_.insert(word);
  if (seen_.contains(word)) return;
  seen_.insert(word);
  words_.push_back(std::move(word));
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool has_digit(std::string_view text) { return std::any_of(text.begin(), text.end(), is_digit); }

// Digits of text read as one number, every other character ignored; none
// when there is no digit or the value does not fit in 64 bits.
std::optional<std::uint64_t> read_digits(std::string_view text) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  std::optional<std::uint64_t> value;
  for (char c : text) {
    if (!is_digit(c)) continue;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    const std::uint64_t so_far = value.value_or(0);
    // Checks so_far * 10 + digit <= max without overflowing: for so_far 1844674407370955161, digit
    // 5 gives exactly max, while digit 6 finds (max - 6) / 10 = 1844674407370955160 below so_far
    // and gives none.
    if (so_far > (max - digit) / 10) return std::nullopt;
    value = so_far * 10 + digit;
  }
  return value;
}

// Only ASCII whitespace separates; runs of it collapse, and leading or trailing spaces give no
// empty words.
std::vector<std::string_view> split_spaces(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto begin = text.find_first_not_of(" \t\n\r\f\v", at);
    if (begin == std::string_view::npos) break;
    const auto end = std::min(text.find_first_of(" \t\n\r\f\v", begin), text.size());
    words.push_back(text.substr(begin, end - begin));
    at = end;
  }
  return words;
}

// --- Unicode, one code point at a time, on the stack --------------------------------

const UNormalizer2* nfd() {
  // Looked up once, on first use, and shared by every later call.
  static const UNormalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    return unorm2_getNFDInstance(&status);
  }();
  return instance;
}

void append_utf8(std::string& out, UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, c);
  out.append(bytes, static_cast<std::size_t>(length));
}

// Full lower-casing of one code point (it may become several), then `keep`
// decides which of the results reach `out`.
template <typename Keep>
void append_lowered(std::string& out, UChar32 c, Keep keep) {
  // ASCII is lowered here without ICU, one byte to one byte.
  if (c < 0x80) {
    const auto lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    if (keep(static_cast<UChar32>(lower))) out.push_back(lower);
    return;
  }
  UChar source[2];
  std::int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, c);
  // Lowering with the root locale; if ICU fails, the code point adds nothing to out.
  std::array<UChar, 8> lowered{};
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length =
      u_strToLower(lowered.data(), lowered.size(), source, source_length, "", &status);
  if (U_FAILURE(status)) return;
  for (std::int32_t i = 0; i < length;) {
    UChar32 each = 0;
    U16_NEXT(lowered.data(), i, length, each);
    if (keep(each)) append_utf8(out, each);
  }
}

bool is_alphabetic(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }

bool is_alphanumeric(UChar32 c) {
  // Outside ASCII, any alphabetic code point or any decimal, letter or other number counts; ASCII
  // punctuation such as the apostrophe does not.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (is_alphabetic(c)) return true;
  const auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

bool is_vocabulary_char(UChar32 c) {
  // Unlike is_alphanumeric, keeps the apostrophe and drops digits.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'';
  return is_alphabetic(c);
}

// Runs of combining marks wait here until the next starter so that they come
// out in canonical order, as a whole-text NFD would give them.
class MatchFormWriter {
 public:
  explicit MatchFormWriter(std::string& out) : out_(out) {}

  void decomposed(UChar32 c) {
    const auto combining_class = u_getCombiningClass(c);
    // A starter (class 0) first releases the marks waiting from the previous starter, so they come
    // out before it.
    if (combining_class == 0) {
      flush();
      emit(c);
      return;
    }
    // Past 32 waiting marks the batch is released early, and ordering holds only within each
    // batch.
    if (pending_count_ == pending_.size()) flush();
    // Stable insertion by combining class.
    std::size_t at = pending_count_;
    // Strict greater-than keeps marks of equal class in arrival order, as canonical ordering
    // requires.
    while (at > 0 && pending_[at - 1].combining_class > combining_class) {
      pending_[at] = pending_[at - 1];
      --at;
    }
    pending_[at] = {c, combining_class};
    ++pending_count_;
  }

  void flush() {
    for (std::size_t i = 0; i < pending_count_; ++i) emit(pending_[i].code_point);
    pending_count_ = 0;
  }

 private:
  struct Mark {
    UChar32 code_point;
    std::uint8_t combining_class;
  };

  void emit(UChar32 c) {
    // The combining diacritical marks block is dropped, so "é" decomposed to e plus an acute
    // accent comes out as "e"; other marks go on to is_alphanumeric.
    if (c >= 0x300 && c <= 0x36F) return;
    append_lowered(out_, c, is_alphanumeric);
  }

  std::string& out_;
  std::array<Mark, 32> pending_{};
  std::size_t pending_count_ = 0;
};

}  // namespace

// Separators are the ASCII hyphen and slash and the Unicode hyphen, en dash and em dash, three
// UTF-8 bytes each. Separators side by side give empty pieces ("a--b" is "a", "", "b"), which
// callers drop because they hold no digit and have no form.
std::vector<std::string_view> split_pieces(std::string_view word) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  std::size_t i = 0;
  while (i < word.size()) {
    std::size_t separator = 0;
    if (word[i] == '-' || word[i] == '/') {
      separator = 1;
    } else if (word.substr(i, 3) == "\u2010" || word.substr(i, 3) == "\u2013" ||
               word.substr(i, 3) == "\u2014") {
      separator = 3;
    }
    if (separator == 0) {
      ++i;
      continue;
    }
    pieces.push_back(word.substr(begin, i - begin));
    i += separator;
    begin = i;
  }
  pieces.push_back(word.substr(begin));
  return pieces;
}

std::string match_form(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  MatchFormWriter writer(out);
  const UNormalizer2* decomposer = nfd();
  for_each_code_point(text, [&](UChar32 c) {
    if (c < 0xC0) {  // nothing below U+00C0 decomposes
      writer.decomposed(c);
      return;
    }
    // A negative length means the code point has no decomposition; it then goes on unchanged.
    std::array<UChar, 32> parts{};
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        unorm2_getDecomposition(decomposer, c, parts.data(), parts.size(), &status);
    if (U_FAILURE(status) || length < 0) {
      writer.decomposed(c);
      return;
    }
    for (std::int32_t i = 0; i < length;) {
      UChar32 part = 0;
      U16_NEXT(parts.data(), i, length, part);
      writer.decomposed(part);
    }
  });
  // Releases the marks that trail the last starter.
  writer.flush();
  return out;
}

// "NASA" (four capitals, no small) and "PhD" (two against one) count; "Ok" has one capital and
// does not. Digits and marks are neither and change nothing.
bool is_acronym_written(std::string_view piece) {
  std::size_t capitals = 0, small = 0;
  for_each_code_point(piece, [&](UChar32 c) {
    if (u_isupper(c))
      ++capitals;
    else if (u_islower(c))
      ++small;
  });
  return capitals >= 2 && capitals >= small;
}

// Apostrophes are trimmed only at the ends, so "'rock'n'roll'" becomes "rock'n'roll"; a piece of
// nothing but apostrophes gives an empty form.
std::string vocabulary_form(std::string_view piece) {
  std::string out;
  out.reserve(piece.size());
  for_each_code_point(piece, [&](UChar32 c) { append_lowered(out, c, is_vocabulary_char); });
  const auto first = out.find_first_not_of('\'');
  if (first == std::string::npos) return {};
  const auto last = out.find_last_not_of('\'');
  return out.substr(first, last - first + 1);
}

// --- Number words ---------------------------------------------------------------------

namespace {

constexpr std::array<std::string_view, 20> en_units = {
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 10> en_tens = {
    "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

void join(std::string& out, std::string_view part) {
  if (!out.empty()) out.push_back(' ');
  out.append(part);
}

// v must be below 1000. 405 reads "four hundred five", with no "and".
std::string en_below_thousand(std::uint64_t v) {
  std::string out;
  if (v >= 100) {
    join(out, en_units[v / 100]);
    join(out, "hundred");
  }
  const std::uint64_t r = v % 100;
  if (r >= 20) {
    join(out, en_tens[r / 10]);
    if (r % 10 != 0) join(out, en_units[r % 10]);
  } else if (r != 0 || v == 0) {
    join(out, en_units[r]);
  }
  return out;
}

constexpr std::array<std::string_view, 30> es_units = {
    "cero",         "uno",         "dos",        "tres",        "cuatro",     "cinco",
    "seis",         "siete",       "ocho",       "nueve",       "diez",       "once",
    "doce",         "trece",       "catorce",    "quince",      "dieciséis",  "diecisiete",
    "dieciocho",    "diecinueve",  "veinte",     "veintiuno",   "veintidós",  "veintitrés",
    "veinticuatro", "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
constexpr std::array<std::string_view, 10> es_tens = {
    "", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
constexpr std::array<std::string_view, 10> es_hundreds = {
    "",           "ciento",      "doscientos",  "trescientos", "cuatrocientos",
    "quinientos", "seiscientos", "setecientos", "ochocientos", "novecientos"};

std::string es_below_hundred(std::uint64_t v) {
  // Spanish writes 0 to 29 as one word; from 30 it joins tens and units with "y": 32 is "treinta y
  // dos".
  if (v <= 29) return std::string(es_units[v]);
  std::string out(es_tens[v / 10]);
  if (v % 10 != 0) {
    out.append(" y ");
    out.append(es_units[v % 10]);
  }
  return out;
}

std::string es_below_thousand(std::uint64_t v) {
  // Exactly 100 is "cien"; 101 to 199 start with "ciento".
  if (v == 100) return "cien";
  if (v < 100) return es_below_hundred(v);
  std::string out(es_hundreds[v / 100]);
  if (v % 100 != 0) join(out, es_below_hundred(v % 100));
  return out;
}

// A multiplier before "mil" or "millones" loses its final "o" of "uno".
std::string apocopate(std::string words) {
  // 21 000 becomes "veintiún mil" and 31 000 000 "treinta y un millones".
  if (words == "uno") return "un";
  constexpr std::string_view veintiuno = "veintiuno";
  if (words.ends_with(veintiuno)) {
    words.replace(words.size() - veintiuno.size(), veintiuno.size(), "veintiún");
  } else if (words.ends_with(" y uno")) {
    words.resize(words.size() - 1);
  }
  return words;
}

std::string number_words(std::uint64_t n, Language lang) {
  return lang == Language::es ? number_words_es(n) : number_words_en(n);
}

}  // namespace

// Each nonzero group of three digits is said with its scale name: 1 002 003 reads "one million two
// thousand three".
std::string number_words_en(std::uint64_t n) {
  if (n <= 999) return en_below_thousand(n);
  constexpr std::uint64_t trillion = 1'000'000'000'000;
  std::string out;
  if (n >= trillion) {
    join(out, en_below_thousand((n / trillion) % 1000));
    join(out, "trillion");
  }
  constexpr std::array<std::pair<std::uint64_t, std::string_view>, 3> scales = {
      {{1'000'000'000, "billion"}, {1'000'000, "million"}, {1000, "thousand"}}};
  for (const auto& [scale, name] : scales) {
    const std::uint64_t group = (n / scale) % 1000;
    if (group == 0) continue;
    join(out, en_below_thousand(group));
    join(out, name);
  }
  if (n % 1000 != 0) join(out, en_below_thousand(n % 1000));
  return out;
}

std::string number_words_es(std::uint64_t n) {
  if (n < 1000) return es_below_thousand(n);
  constexpr std::uint64_t million = 1'000'000;
  std::string out;
  // The millions count recurses, so it may itself hold thousands: 2 500 000 000 reads "dos mil
  // quinientos millones".
  if (n >= 2 * million) {
    join(out, apocopate(number_words_es(n / million)));
    join(out, "millones");
  } else if (n >= million) {
    join(out, "un millón");
  }
  const std::uint64_t thousands = (n / 1000) % 1000;
  // A thousands group of exactly one is "mil", never "un mil": 1500 reads "mil quinientos".
  if (thousands == 1) {
    join(out, "mil");
  } else if (thousands > 1) {
    join(out, apocopate(es_below_thousand(thousands)));
    join(out, "mil");
  }
  if (n % 1000 != 0) join(out, es_below_thousand(n % 1000));
  return out;
}

// Each word passes through match_form, so "dieciséis" becomes "dieciseis", the form script tokens
// have.
std::vector<std::string> number_tokens(std::uint64_t n, Language lang) {
  std::vector<std::string> tokens;
  const std::string words = number_words(n, lang);
  for (const auto word : split_spaces(words)) {
    auto form = match_form(word);
    if (!form.empty()) tokens.push_back(std::move(form));
  }
  return tokens;
}

// --- Vocabulary and tokens ---------------------------------------------------------------

namespace {

// The vocabulary receives the number words as spelled, accents kept.
void add_words_of(Vocabulary& vocabulary, std::uint64_t n, Language lang) {
  const std::string words = number_words(n, lang);
  for (const auto word : split_spaces(words)) vocabulary.add(std::string(word));
}

void add_number_piece(Vocabulary& vocabulary, std::string_view piece, Language lang) {
  // Digits that overflow 64 bits count as 0 and add "zero" or "cero".
  const std::uint64_t n = read_digits(piece).value_or(0);
  add_words_of(vocabulary, n, lang);
  // Years are read in two halves: "nineteen eighty four", "nineteen oh five".
  if (lang == Language::en && n >= 1100 && n <= 2099) {
    add_words_of(vocabulary, n / 100, lang);
    add_words_of(vocabulary, n % 100, lang);
    vocabulary.add("oh");
  }
  // These are added for every number piece, so a spoken decimal or percentage can be heard even
  // where the piece has none.
  constexpr std::array<std::string_view, 4> en_extra = {"point", "percent", "and", "hundred"};
  constexpr std::array<std::string_view, 4> es_extra = {"coma", "por", "ciento", "y"};
  for (const auto word : lang == Language::es ? es_extra : en_extra)
    vocabulary.add(std::string(word));
}

struct NumberParts {
  std::string_view integer;
  std::optional<std::string_view> fraction;
};

// A last "," or "." followed by one or two characters is a decimal mark;
// three after it read as thousands grouping.
NumberParts split_number(std::string_view marks_and_digits) {
  // "1,234.5" splits into "1,234" and "5"; "1,234" and "3.14159" have three or five characters
  // after their last mark and stay whole integers, read as 1234 and 314159.
  const auto mark = marks_and_digits.find_last_of(",.");
  if (mark == std::string_view::npos) return {marks_and_digits, std::nullopt};
  const auto after = marks_and_digits.size() - mark - 1;
  if (after != 1 && after != 2) return {marks_and_digits, std::nullopt};
  return {marks_and_digits.substr(0, mark), marks_and_digits.substr(mark + 1)};
}

void append_number_tokens(TokenList& list, std::string_view piece, std::uint64_t word,
                          Language lang) {
  // Every token of one piece carries the same word index and is marked as a number.
  const auto push = [&](std::string text) {
    list.tokens.push_back({std::move(text), word, true, lang});
  };
  const auto push_number = [&](std::uint64_t n) {
    for (auto& text : number_tokens(n, lang)) push(std::move(text));
  };

  // A percent sign anywhere in the piece counts; currency signs and letters are dropped from the
  // digits.
  const bool has_percent = piece.find('%') != std::string_view::npos;
  std::string kept;
  for (char c : piece) {
    if (is_digit(c) || c == ',' || c == '.') kept.push_back(c);
  }
  // Marks at either end are cut first, so ".5" is the integer 5, said with no "point".
  const auto first = kept.find_first_not_of(",.");
  const auto last = kept.find_last_not_of(",.");
  const std::string_view trimmed = first == std::string::npos
                                       ? std::string_view{}
                                       : std::string_view(kept).substr(first, last - first + 1);

  const auto parts = split_number(trimmed);
  // An integer part with no digit pushes nothing.
  if (const auto integer = read_digits(parts.integer)) push_number(*integer);
  if (parts.fraction) {
    push(lang == Language::es ? "coma" : "point");
    // Fraction digits are said one by one: "3.14" gives "three point one four".
    for (char c : *parts.fraction) {
      if (is_digit(c)) push_number(static_cast<std::uint64_t>(c - '0'));
    }
  }
  if (has_percent) {
    if (lang == Language::es) {
      push("por");
      push("ciento");
    } else {
      push("percent");
    }
  }
}

}  // namespace

Vocabularies build_vocabulary(std::span<const ScriptWord> words) {
  Vocabularies vocabularies;
  for (const auto& word : words) {
    auto& vocabulary = vocabularies[word.lang];
    for (const auto piece : split_pieces(word.text)) {
      if (has_digit(piece)) {
        add_number_piece(vocabulary, piece, word.lang);
      } else if (auto form = vocabulary_form(piece); !form.empty()) {
        vocabulary.add(std::move(form), is_acronym_written(piece));
      }
    }
  }
  return vocabularies;
}

TokenList build_tokens(std::span<const ScriptWord> words) {
  TokenList list;
  list.tokens.reserve(words.size());
  for (std::size_t index = 0; index < words.size(); ++index) {
    const auto& word = words[index];
    // The sentence start is recorded before the word's pieces; when the word yields no token, it
    // points at the next word's first token or at the end.
    if (word.sentence_start) list.sentence_starts.push_back(list.tokens.size());
    for (const auto piece : split_pieces(word.text)) {
      if (has_digit(piece)) {
        append_number_tokens(list, piece, index, word.lang);
      } else if (auto form = match_form(piece); !form.empty()) {
        list.tokens.push_back({std::move(form), index, false, word.lang});
      }
    }
  }
  return list;
}

// A linear scan that relies on tokens being in word order, as build_tokens makes them; returns
// tokens.size() when start_word lies past the last token's word.
std::size_t start_token(std::span<const ScriptToken> tokens, std::uint64_t start_word) {
  const auto found = std::find_if(tokens.begin(), tokens.end(), [&](const ScriptToken& token) {
    return token.word >= start_word;
  });
  return static_cast<std::size_t>(found - tokens.begin());
}

}  // namespace voice
