#include "voice/pronouncers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "voice/letter_to_sound.h"
#include "voice/phonemiser.h"
#include "voice/spanish_phones.h"

namespace voice {

namespace {

void add_once(std::vector<std::string>& pronunciations, std::string form) {
  if (form.empty() || std::ranges::find(pronunciations, form) != pronunciations.end()) return;
  pronunciations.push_back(std::move(form));
}

// The letter-to-sound forms of words the dictionary lacks, kept for the
// model's life: a script is followed many times, and most of its words again
// in the next. Bounded, so a session of many long scripts cannot grow it for ever.
class GuessedWords {
 public:
  std::vector<std::string> say(const std::string& word) {
    const std::lock_guard lock(mutex_);
    if (const auto found = cache_.find(word); found != cache_.end()) return found->second;
    if (cache_.size() >= max_words) cache_.clear();
    std::vector<std::string> phones;
    const auto espeak = word.size() <= longest_word ? english_phonemes(word) : std::nullopt;
    if (espeak) add_once(phones, cmu_from_espeak(*espeak));
    return cache_.emplace(word, std::move(phones)).first->second;
  }

 private:
  static constexpr std::size_t max_words = 100000;
  // Longer than any word read aloud: a run of letters pasted in is left out
  // rather than said as hundreds of phones.
  static constexpr std::size_t longest_word = 64;
  std::mutex mutex_;
  Pronunciations cache_;
};

}  // namespace

Pronouncer english_pronouncer(Pronunciations dictionary) {
  auto words = std::make_shared<const Pronunciations>(std::move(dictionary));
  auto guessed = std::make_shared<GuessedWords>();
  return [words, guessed](const std::string& word, bool acronym) {
    const auto found = words->find(word);
    auto pronunciations = found != words->end() ? found->second : guessed->say(word);
    if (acronym) add_once(pronunciations, spelled_out(word, Language::en));
    return pronunciations;
  };
}

Pronouncer spanish_pronouncer() {
  return [](const std::string& word, bool acronym) {
    auto pronunciations = spanish_pronunciations(word);
    if (acronym) add_once(pronunciations, spelled_out(word, Language::es));
    return pronunciations;
  };
}

}  // namespace voice
