#include "voice/sphinx_grammar.h"

#include <pocketsphinx.h>
#include <sphinxbase/fsg_model.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace voice {

namespace {

// Chances of the script-order grammar's moves, measured on the Spanish
// readings of the voice benchmark. The English acoustic model hears Spanish
// poorly, so the grammar does most of the work: an utterance starts near the
// word the reader should say next (each word further ahead cuts the chance
// to a third, going back costs more), goes on word by word, and steps over a word
// or two at a cost. A jump elsewhere within the utterance is all but ruled
// out: allowed cheaply, the model's stray matches jump about the window.
constexpr double next_word = 0.9;
constexpr double step_over = 0.01;  // per step over one or two words
constexpr int longest_step = 2;
constexpr double jump = 1e-25;         // back to the start state, then on from any word
constexpr double enter_ahead = 0.3;    // per word the entry lies ahead of the next one
constexpr double enter_back = 0.1;     // entering before the next word ...
constexpr double back_per_word = 0.5;  // ... and per word further back
// Tokens past the next one the grammar reaches: enough for a skipped
// sentence, while words of the reader's own cannot pass for a stretch of the
// script two or three sentences on.
constexpr std::size_t reach_ahead = 20;
// Leaving the script for a phone, and each further phone off it. A phone loop
// matches any speech better than words do, so only speech far from every
// path through the script should take it: measured on English readings with
// a sentence of the reader's own, in babble and pink noise.
constexpr double leave_script = 1e-18;
constexpr double next_phone = 0.02;

// Silence between words is free in the word loop. Along the script in another
// language it costs: free, the decoder passes off a stretch of speech the
// English model hears poorly as silence and takes up the reading again further
// on, where its words sound closer. (Measured on the Spanish readings: 0.005 to
// 0.0001 all help, 0.00001 less; 0.0005 is in the middle.) With a way off the
// script (English in a noisy room) it stays free: there the model knows the
// words, and costly silence makes it force the noise onto words and phones
// (worst English reading in pink noise at 5 dB: 8.7 % within two words).
constexpr float free_silence = 1.0f;
constexpr float foreign_silence = 0.0005f;

bool stopped(const StopFlag& stop) { return stop.load(std::memory_order_relaxed); }

Fsg with_silence(Fsg fsg, float probability) {
  fsg_model_add_silence(fsg.get(), "<sil>", -1, probability);
  return fsg;
}

// Garbage before the script's words (from the start, back to it) or between
// them (from after a word, back to the same place): the reading goes on where
// it left off, so a run of phones never becomes a cheap jump in the window.
// States: `words` + 2 before the words, `words` + 2 + i off the script after word i.
void add_garbage(fsg_model_s* fsg, logmath_s* lmath, const std::vector<std::string>& garbage,
                 int32 words) {
  if (garbage.empty()) return;
  const int32 leave = logmath_log(lmath, leave_script);
  const int32 stay = logmath_log(lmath, next_phone);
  std::vector<int32> ids;
  ids.reserve(garbage.size());
  for (const auto& phone : garbage) ids.push_back(fsg_model_word_add(fsg, phone.c_str()));
  for (int32 state = 0; state <= words; ++state) {
    const int32 off = state == 0 ? words + 2 : words + 2 + state;
    for (const int32 id : ids) {
      fsg_model_trans_add(fsg, state, off, leave, id);
      fsg_model_trans_add(fsg, off, off, stay, id);
    }
    fsg_model_null_trans_add(fsg, off, state, 0);
  }
}

}  // namespace

void FsgFree::operator()(fsg_model_s* fsg) const { fsg_model_free(fsg); }

Fsg word_loop_grammar(logmath_s* lmath, const std::vector<std::string>& words,
                      const StopFlag& stop) {
  Fsg fsg(fsg_model_init("script", lmath, 1.0f, 2));
  fsg->start_state = 0;
  fsg->final_state = 1;
  const int32 logp = logmath_log(lmath, 1.0 / static_cast<double>(words.size()));
  for (const auto& word : words) {
    if (stopped(stop)) return nullptr;
    fsg_model_trans_add(fsg.get(), 0, 0, logp, fsg_model_word_add(fsg.get(), word.c_str()));
  }
  fsg_model_null_trans_add(fsg.get(), 0, 1, 0);
  return with_silence(std::move(fsg), free_silence);
}

// State 0 starts every utterance; state i + 1 follows word i; the last state ends it.
Fsg script_order_grammar(logmath_s* lmath, const std::vector<std::string>& reading,
                         std::size_t next, const std::vector<std::string>& garbage) {
  const auto count = static_cast<int32>(reading.size());
  Fsg fsg(fsg_model_init("script", lmath, 1.0f, garbage.empty() ? count + 2 : 2 * count + 3));
  fsg->start_state = 0;
  fsg->final_state = count + 1;
  std::vector<int32> ids;
  ids.reserve(reading.size());
  for (const auto& word : reading) {
    ids.push_back(fsg_model_word_add(fsg.get(), word.c_str()));
  }
  const auto enter_at = [&](int32 i) {
    const double d = static_cast<double>(i) - static_cast<double>(next);
    return logmath_log(
        lmath, d >= 0 ? std::pow(enter_ahead, d) : enter_back * std::pow(back_per_word, -d));
  };
  const int32 onward = logmath_log(lmath, next_word);
  const int32 over = logmath_log(lmath, step_over);
  for (int32 i = 0; i < count; ++i) {
    fsg_model_trans_add(fsg.get(), 0, i + 1, enter_at(i), ids[static_cast<std::size_t>(i)]);
    const int32 after = i + 1;  // the state that follows word i
    for (int32 step = 0; step <= longest_step && i + 1 + step < count; ++step) {
      const int32 to = i + 1 + step;
      fsg_model_trans_add(fsg.get(), after, to + 1, step == 0 ? onward : over,
                          ids[static_cast<std::size_t>(to)]);
    }
    fsg_model_null_trans_add(fsg.get(), after, 0, logmath_log(lmath, jump));
    fsg_model_null_trans_add(fsg.get(), after, count + 1, 0);
  }
  fsg_model_null_trans_add(fsg.get(), 0, count + 1, 0);
  add_garbage(fsg.get(), lmath, garbage, count);
  return with_silence(std::move(fsg), garbage.empty() ? foreign_silence : free_silence);
}

bool WindowGrammar::set_for_next_utterance(ps_decoder_s* ps) {
  const auto& window = expected_.window;
  const bool moved = window.data() != set_.window.data() || window.size() != set_.window.size() ||
                     expected_.next != set_.next;
  if (!moved && any_set_) return ps_set_search(ps, second_name_ ? "window0" : "window1") == 0;
  std::vector<std::string> words;
  std::size_t next = 0;  // the next token's place among the words the recogniser can say
  const std::size_t end = std::min(window.size(), expected_.next + reach_ahead);
  for (std::size_t i = 0; i < end; ++i) {
    if (i == expected_.next) next = words.size();
    if (const auto said = said_as_.find(window[i].text); said != said_as_.end()) {
      words.push_back(said->second);
    }
  }
  if (expected_.next >= window.size()) next = words.size();
  if (words.empty()) return any_set_;
  const Fsg fsg = script_order_grammar(ps_get_logmath(ps), words, next, garbage_);
  const char* name = second_name_ ? "window1" : "window0";
  if (ps_set_fsg(ps, name, fsg.get()) != 0 || ps_set_search(ps, name) != 0) return any_set_;
  second_name_ = !second_name_;
  set_ = expected_;
  any_set_ = true;
  words_in_use_ = std::move(words);
  next_in_use_ = next;
  return true;
}

std::optional<std::size_t> WindowGrammar::entered_ahead(std::string_view hypothesis) const {
  const auto first = hypothesis.substr(0, hypothesis.find(' '));
  if (first.empty()) return std::nullopt;
  std::optional<std::size_t> nearest;
  for (std::size_t i = 0; i < words_in_use_.size(); ++i) {
    if (words_in_use_[i] != first) continue;
    const std::size_t ahead = i > next_in_use_ ? i - next_in_use_ : 0;
    if (!nearest || ahead < *nearest) nearest = ahead;
  }
  return nearest;
}

bool WindowGrammar::reader_left_window() const {
  if (!any_set_ || expected_.window.empty() || set_.window.empty()) return false;
  // Both windows are views of the run's one token list.
  const ScriptToken* now = expected_.window.data() + expected_.next;
  const ScriptToken* then = set_.window.data() + set_.next;
  return std::less<>{}(then, now) && static_cast<std::size_t>(now - then) >= reach_ahead;
}

bool WindowGrammar::last_word_jumped(std::string_view hypothesis) const {
  const auto space = hypothesis.rfind(' ');
  if (space == std::string_view::npos) return false;
  const auto last = hypothesis.substr(space + 1);
  const auto before_end = hypothesis.substr(0, space);
  const auto before = before_end.substr(before_end.rfind(' ') + 1);
  for (std::size_t i = 0; i < words_in_use_.size(); ++i) {
    if (words_in_use_[i] != before) continue;
    const std::size_t reach = std::min(words_in_use_.size(), i + 2 + longest_step);
    for (std::size_t j = i + 1; j < reach; ++j) {
      if (words_in_use_[j] == last) return false;
    }
  }
  return true;
}

}  // namespace voice
