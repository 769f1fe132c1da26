#include "voice/phonemiser.h"

namespace voice {

// eSpeak NG is not built for Windows: a word the dictionary lacks is heard
// there only when the script writes it as an acronym, spelled out.
std::optional<std::string> english_phonemes(std::string_view /*word*/) { return std::nullopt; }

}  // namespace voice
