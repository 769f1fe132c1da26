#pragma once
// eSpeak NG's American English phonemiser, for words the pronunciation
// dictionary lacks. One instance of the library serves the whole process.
#include <optional>
#include <string>
#include <string_view>

namespace voice {

// The word as eSpeak NG's phoneme names, space separated, stress marks kept
// ("d 'a p a# g l ,I f l @ z ,I n"); nothing when the phonemiser is not
// available here or says nothing for it.
std::optional<std::string> english_phonemes(std::string_view word);

}  // namespace voice
