#include "voice/spanish_phones.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "voice/utf8.h"

namespace voice {

namespace {

// How "c" before e/i and "z" are said.
enum class Sibilant : std::uint8_t { s, th };

struct Letter {
  char32_t base = 0;       // without its accent: á is a, ü is u
  bool accent = false;     // an acute accent: the vowel keeps its own syllable
  bool diaeresis = false;  // ü: the u of güe/güi is said
};

Letter letter_of(char32_t c) {
  switch (c) {
    case U'á': return {U'a', true, false};
    case U'é': return {U'e', true, false};
    case U'í': return {U'i', true, false};
    case U'ó': return {U'o', true, false};
    case U'ú': return {U'u', true, false};
    case U'ü': return {U'u', false, true};
    case U'à': return {U'a', false, false};
    case U'è': return {U'e', false, false};
    case U'ì':
    case U'ï': return {U'i', false, false};
    case U'ò': return {U'o', false, false};
    case U'ù': return {U'u', false, false};
    default: break;
  }
  if (c >= U'A' && c <= U'Z') return {c - U'A' + U'a', false, false};
  if (c == U'Ñ') return {U'ñ', false, false};
  return {c, false, false};
}

std::vector<Letter> letters_of(std::string_view word) {
  std::vector<Letter> letters;
  for_each_code_point(word,
                      [&](UChar32 c) { letters.push_back(letter_of(static_cast<char32_t>(c))); });
  return letters;
}

bool is_vowel(char32_t c) { return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u'; }
bool is_front(char32_t c) { return c == U'e' || c == U'i'; }

class Speller {
 public:
  Speller(const std::vector<Letter>& letters, Sibilant sibilant)
      : letters_(letters), sibilant_(sibilant) {}

  std::string phones() {
    while (at_ < letters_.size()) step();
    return std::move(out_);
  }

 private:
  char32_t base(std::size_t i) const { return i < letters_.size() ? letters_[i].base : 0; }
  bool vowel_at(std::size_t i) const { return is_vowel(base(i)); }
  // An unaccented i or u next to another vowel glides into it (tiene, bueno).
  bool glide_at(std::size_t i) const {
    const char32_t c = base(i);
    return (c == U'i' || c == U'u') && !letters_[i].accent && vowel_at(i + 1) && base(i + 1) != c;
  }
  // y is a vowel at the end of a word or before a consonant (hoy, muy, y).
  bool vowel_y_at(std::size_t i) const { return base(i) == U'y' && !vowel_at(i + 1); }

  void say(const char* phones) {
    if (!out_.empty()) out_ += ' ';
    out_ += phones;
  }

  void step() {
    const char32_t c = base(at_);
    const char32_t next = base(at_ + 1);
    std::size_t used = 1;
    switch (c) {
      case U'a':
      case U'e':
      case U'i':
      case U'o':
      case U'u': used = vowel(); break;
      case U'b':
      case U'v': say("B"); break;
      case U'c':
        if (next == U'h') {
          say("CH");
          used = 2;
        } else {
          say(is_front(next) ? sibilant() : "K");
        }
        break;
      case U'd': say("D"); break;
      case U'f': say("F"); break;
      case U'g': used = g(); break;
      case U'h': break;  // silent; ch is taken with the c
      case U'j': say("HH"); break;
      case U'k': say("K"); break;
      case U'l':
        say(next == U'l' ? "Y" : "L");
        used = next == U'l' ? 2 : 1;
        break;
      case U'm': say("M"); break;
      case U'n': say("N"); break;
      case U'ñ': say("N Y"); break;
      case U'p': say("P"); break;
      case U'q':  // the u of qu is silent
        say("K");
        used = next == U'u' ? 2 : 1;
        break;
      case U'r':
        say("R");
        used = next == U'r' ? 2 : 1;
        break;
      case U's': say("S"); break;
      case U't': say("T"); break;
      case U'w': say("W"); break;
      case U'x': say(at_ == 0 ? "S" : "K S"); break;
      case U'y': say(vowel_y_at(at_) ? "IY" : "Y"); break;
      case U'z': say(sibilant()); break;
      default: break;  // not a Spanish letter: passed over
    }
    at_ += used;
  }

  const char* sibilant() const { return sibilant_ == Sibilant::s ? "S" : "TH"; }

  // g before e/i is the j sound; gu before e/i is a hard g with a silent u,
  // gü before e/i says the u.
  std::size_t g() {
    const char32_t next = base(at_ + 1);
    if (next == U'u' && is_front(base(at_ + 2))) {
      say(letters_[at_ + 1].diaeresis ? "G W" : "G");
      return 2;
    }
    say(is_front(next) ? "HH" : "G");
    return 1;
  }

  // One vowel, a glide, or a falling diphthong (aire, hoy, causa) as one of
  // the model's own diphthongs.
  std::size_t vowel() {
    const char32_t c = base(at_);
    if (glide_at(at_)) {
      say(c == U'i' ? "Y" : "W");
      return 1;
    }
    const std::size_t after = at_ + 1;
    const bool closes_with_i = (base(after) == U'i' && !letters_[after].accent &&
                                !vowel_at(after + 1) && base(after + 1) != U'y') ||
                               vowel_y_at(after);
    if (closes_with_i && (c == U'a' || c == U'e' || c == U'o')) {
      say(c == U'a' ? "AY" : c == U'e' ? "EY" : "OY");
      return 2;
    }
    if (c == U'a' && base(after) == U'u' && !letters_[after].accent && !vowel_at(after + 1)) {
      say("AW");
      return 2;
    }
    switch (c) {
      case U'a': say("AA"); break;
      case U'e': say("EH"); break;
      case U'i': say("IY"); break;
      case U'o': say("OW"); break;
      default: say("UW"); break;
    }
    return 1;
  }

  const std::vector<Letter>& letters_;
  Sibilant sibilant_;
  std::size_t at_ = 0;
  std::string out_;
};

// `phones` with each phone found in `replacements` swapped for its partner.
std::string with_phones_replaced(
    std::string_view phones,
    std::initializer_list<std::pair<std::string_view, std::string_view>> replacements) {
  std::string out;
  for (std::size_t at = 0; at < phones.size();) {
    const std::size_t end = std::min(phones.find(' ', at), phones.size());
    std::string_view phone = phones.substr(at, end - at);
    for (const auto& [from, to] : replacements) {
      if (phone == from) {
        phone = to;
        break;
      }
    }
    if (!out.empty()) out += ' ';
    out += phone;
    at = end + 1;
  }
  return out;
}

}  // namespace

std::vector<std::string> spanish_phones(std::string_view word) {
  const auto letters = letters_of(word);
  std::string seseo = Speller(letters, Sibilant::s).phones();
  if (seseo.empty()) return {};
  std::string distincion = Speller(letters, Sibilant::th).phones();
  if (distincion == seseo) return {std::move(seseo)};
  return {std::move(seseo), std::move(distincion)};
}

std::vector<std::string> spanish_pronunciations(std::string_view word) {
  auto pronunciations = spanish_phones(word);
  if (pronunciations.empty()) return pronunciations;
  const std::string first = pronunciations.front();
  const auto add = [&](std::string form) {
    if (std::find(pronunciations.begin(), pronunciations.end(), form) == pronunciations.end())
      pronunciations.push_back(std::move(form));
  };
  add(with_phones_replaced(first, {{"EH", "EY"}}));
  add(with_phones_replaced(first, {{"EH", "EY"}, {"R", "D"}}));
  return pronunciations;
}

}  // namespace voice
