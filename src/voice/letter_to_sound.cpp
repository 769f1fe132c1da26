#include "voice/letter_to_sound.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <utility>

#include "voice/utf8.h"

namespace voice {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// eSpeak NG's en-us phonemes and the CMU phones nearest them. Its r-coloured
// vowels carry their R; its reduced and variant vowels ("I2", "a#", "@L")
// are the plain ones.
constexpr Pair espeak_to_cmu[] = {
    {"a", "AE"},      {"aa", "AE"}, {"a#", "AH"},     {"A:", "AA"},     {"A@", "AA R"},
    {"A#", "AA"},     {"@", "AH"},  {"@2", "AH"},     {"@5", "AH"},     {"@-", "AH"},
    {"@L", "AH L"},   {"3", "ER"},  {"3:", "ER"},     {"0", "AA"},      {"O", "AO"},
    {"O:", "AO"},     {"O2", "AO"}, {"O@", "AO R"},   {"o@", "AO R"},   {"oU", "OW"},
    {"o", "OW"},      {"aI", "AY"}, {"aI@", "AY AH"}, {"aI3", "AY ER"}, {"aU", "AW"},
    {"aU@", "AW ER"}, {"e", "EH"},  {"e@", "EH R"},   {"E", "EH"},      {"E2", "EH"},
    {"E#", "IH"},     {"eI", "EY"}, {"i", "IY"},      {"i:", "IY"},     {"i@", "IY AH"},
    {"i@3", "IH R"},  {"I", "IH"},  {"I2", "IH"},     {"I#", "IH"},     {"OI", "OY"},
    {"u:", "UW"},     {"u", "UW"},  {"U", "UH"},      {"U@", "UH R"},   {"V", "AH"},
    {"tS", "CH"},     {"dZ", "JH"}, {"S", "SH"},      {"Z", "ZH"},      {"T", "TH"},
    {"D", "DH"},      {"N", "NG"},  {"j", "Y"},       {"h", "HH"},      {"r-", "R"},
    {"n-", "N"},      {"m-", "M"},  {"l/", "L"},      {"t#", "T"},      {"t2", "T"},
    {"d#", "D"},      {"z#", "Z"},  {"x", "K"},       {"C", "HH"},
};

// Letters whose phone has the same name in lower case.
constexpr std::string_view same_letters = "bdfgklmnprstvwz";

// The CMU phones of one eSpeak name, when it is one whole.
std::optional<std::string> whole_phoneme(std::string_view name) {
  const auto found = std::ranges::find(espeak_to_cmu, name, &Pair::first);
  if (found != std::end(espeak_to_cmu)) return std::string(found->second);
  if (name.size() == 1 && same_letters.find(name[0]) != std::string_view::npos)
    return std::string(1, static_cast<char>(name[0] - 'a' + 'A'));
  return std::nullopt;
}

void append_phones(std::string& out, std::string_view phones) {
  if (phones.empty()) return;
  if (!out.empty()) out += ' ';
  out += phones;
}

// A name: whole, or cut into its longest known leading parts ("aI3" is "aI" "3").
void append_name(std::string& out, std::string_view name) {
  while (!name.empty()) {
    std::size_t length = name.size();
    while (length > 1 && !whole_phoneme(name.substr(0, length))) --length;
    if (const auto phones = whole_phoneme(name.substr(0, length))) append_phones(out, *phones);
    name.remove_prefix(length);
  }
}

using LetterName = std::pair<char32_t, std::string_view>;

constexpr LetterName english_letters[] = {
    {U'a', "EY"},
    {U'b', "B IY"},
    {U'c', "S IY"},
    {U'd', "D IY"},
    {U'e', "IY"},
    {U'f', "EH F"},
    {U'g', "JH IY"},
    {U'h', "EY CH"},
    {U'i', "AY"},
    {U'j', "JH EY"},
    {U'k', "K EY"},
    {U'l', "EH L"},
    {U'm', "EH M"},
    {U'n', "EH N"},
    {U'o', "OW"},
    {U'p', "P IY"},
    {U'q', "K Y UW"},
    {U'r', "AA R"},
    {U's', "EH S"},
    {U't', "T IY"},
    {U'u', "Y UW"},
    {U'v', "V IY"},
    {U'w', "D AH B AH L Y UW"},
    {U'x', "EH K S"},
    {U'y', "W AY"},
    {U'z', "Z IY"},
};

// The Spanish names, their e said EY as the recogniser hears Spanish e best.
constexpr LetterName spanish_letters[] = {
    {U'a', "AA"},
    {U'b', "B EY"},
    {U'c', "S EY"},
    {U'd', "D EY"},
    {U'e', "EY"},
    {U'f', "EH F EY"},
    {U'g', "HH EY"},
    {U'h', "AA CH EY"},
    {U'i', "IY"},
    {U'j', "HH OW T AA"},
    {U'k', "K AA"},
    {U'l', "EH L EY"},
    {U'm', "EH M EY"},
    {U'n', "EH N EY"},
    {U'o', "OW"},
    {U'p', "P EY"},
    {U'q', "K UW"},
    {U'r', "EH R EY"},
    {U's', "EH S EY"},
    {U't', "T EY"},
    {U'u', "UW"},
    {U'v', "UW B EY"},
    {U'w', "UW B EY D OW B L EY"},
    {U'x', "EH K IY S"},
    {U'y', "IY G R Y EY G AA"},
    {U'z', "S EY T AA"},
    {U'ñ', "EH N Y EY"},
};

}  // namespace

std::string cmu_from_espeak(std::string_view espeak) {
  std::string out;
  std::size_t at = 0;
  while (at < espeak.size()) {
    const auto end = std::min(espeak.find(' ', at), espeak.size());
    std::string_view name = espeak.substr(at, end - at);
    // Stress and syllable marks; a change of language "(fr)" says nothing.
    while (!name.empty() && std::string_view("',%=").find(name.front()) != std::string_view::npos)
      name.remove_prefix(1);
    if (name.find('(') == std::string_view::npos) append_name(out, name);
    at = end + 1;
  }
  return out;
}

std::string spelled_out(std::string_view word, Language lang) {
  const std::span<const LetterName> names =
      lang == Language::es ? std::span<const LetterName>(spanish_letters) : english_letters;
  std::string out;
  const auto say = [&](char32_t letter) {
    const auto found = std::ranges::find(names, letter, &LetterName::first);
    if (found != names.end()) append_phones(out, found->second);
  };
  // Small letters without their accents ("É" is e), but ñ is a letter of its own.
  for_each_code_point(word, [&](UChar32 c) {
    if (c == U'ñ' || c == U'Ñ') return say(U'ñ');
    char written[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(written, length, c);
    const auto plain = match_form(std::string_view(written, static_cast<std::size_t>(length)));
    for (const char letter : plain) say(static_cast<char32_t>(letter));
  });
  return out;
}

}  // namespace voice
