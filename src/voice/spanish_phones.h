#pragma once
// Spanish spelling to the phones of the built-in English acoustic model (the
// CMU phone set), so the English model can listen for a Spanish script's
// words. Spanish spelling says its sounds by a few regular rules, so no
// dictionary is needed; stress is left out (the model has no use for it).
#include <string>
#include <string_view>
#include <vector>

namespace voice {

// The pronunciations of one lower-case Spanish word ("ch EH" style phone
// strings, space separated): one, or two when the word has a "c" before e/i
// or a "z", said "s" in the Americas and the Canaries and "th" in most of
// Spain. Empty when no letter of the word can be said. Numbers arrive as
// words; characters outside the Spanish alphabet are passed over.
std::vector<std::string> spanish_phones(std::string_view word);

// What the recogniser listens for: spanish_phones, then the first of them as
// the English model hears it best: every plain e as EY (the Spanish e lies
// between the model's EH and EY, and eSpeak's and many speakers' sit nearer
// EY), and that form again with every r as D (the Spanish tapped r is the
// English flap of "ladder", which the model knows as D).
std::vector<std::string> spanish_pronunciations(std::string_view word);

}  // namespace voice
