#include "voice/phonemiser.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>

namespace voice {

namespace {

// The library keeps one voice and its state in globals: one caller at a time.
std::mutex phonemiser_mutex;

// Loads the library's data once; a failure is remembered. Without the
// "don't exit" flag the library ends the process when its data is missing.
bool phonemiser_ready() {
  static const bool ready = [] {
    return espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) >
               0 &&
           espeak_SetVoiceByName("en-us") == EE_OK;
  }();
  return ready;
}

}  // namespace

std::optional<std::string> english_phonemes(std::string_view word) {
  const std::lock_guard lock(phonemiser_mutex);
  if (!phonemiser_ready()) return std::nullopt;
  const std::string text(word);
  const void* at = text.c_str();
  // ASCII phoneme names, a space between two.
  constexpr int separated_by_spaces = ' ' << 8;
  std::string phonemes;
  // The library answers up to the next clause break; a word is one, but
  // what it reads as punctuation may cut it.
  while (at != nullptr) {
    const char* part = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, separated_by_spaces);
    if (part == nullptr) break;
    if (!phonemes.empty()) phonemes += ' ';
    phonemes += part;
  }
  if (phonemes.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  return phonemes;
}

}  // namespace voice
