#pragma once
// The pure parts of saying a word the pronunciation dictionary lacks, in the
// phones of the built-in English acoustic model (the CMU phone set): eSpeak
// NG's phoneme names mapped onto them, and a word spelled out letter by letter.
#include <string>
#include <string_view>

#include "voice/normalize.h"

namespace voice {

// eSpeak NG's American English phonemes (its ASCII names, separated by
// spaces, stress marks allowed) as CMU phones, space separated. A name the
// model has no phone for is said by its longest known leading parts; what is
// left (pauses, other languages' marks) is passed over.
std::string cmu_from_espeak(std::string_view espeak);

// The word (lower case, accents allowed) read letter by letter with the
// letter names of the language, as CMU phones: "gdpr" -> "JH IY D IY P IY AA R".
// Characters that are not letters of the language are passed over; empty
// when none is.
std::string spelled_out(std::string_view word, Language lang);

}  // namespace voice
