#pragma once
// How the PocketSphinx providers say a script word in the English acoustic
// model's phones. English: the pronunciation dictionary, else eSpeak NG's
// letter-to-sound (each word once per model); Spanish: its spelling rules.
// Either way a word the script writes as an acronym may also be spelled out.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace voice {

// Every word with its pronunciations (phone strings, space separated).
using Pronunciations = std::unordered_map<std::string, std::vector<std::string>>;

// Says a vocabulary word as phone strings of the acoustic model, the first the
// likeliest; none when it cannot. `acronym`: the script writes it as one.
// Safe to call from several threads.
using Pronouncer = std::function<std::vector<std::string>(const std::string& word, bool acronym)>;

Pronouncer english_pronouncer(Pronunciations dictionary);
Pronouncer spanish_pronouncer();

}  // namespace voice
