#include "voice/aligner.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "voice/utf8.h"

namespace voice {

namespace {

// Scores of the alignment.
constexpr double mismatch_plain = -1.0;
constexpr double mismatch_other = -0.7;
constexpr double extra_word = -0.7;
constexpr double skipped_plain = -0.6;
constexpr double distance_penalty = 0.1;
constexpr double long_jump_margin = 0.15;
constexpr std::size_t words_used = 8;
constexpr std::size_t context_words = 6;
// Words just heard that start at most this many tokens past pos still continue
// from it: the recogniser may miss a word ...
constexpr std::size_t missed_tokens = 1;
// ... or two, when the word heard after them is not a short one (a fast
// reader's words run together, and the English model hears Spanish ones
// poorly), or when both are short: in a noisy room it loses "a", "of", "the"
// first. (A short word after a longer missed one, "and" heard for "hand", is
// what a lone stray looks like, and runs ahead.)
constexpr std::size_t missed_two_tokens = 2;
constexpr std::size_t short_word = 3;
// A short word past two unheard tokens (one of them longer) continues the
// reading too when the words heard just before it are the reading's last
// this many, in a row up to pos: the recogniser is keeping up with the reader
// and lost two words of a fast reading ("cuentas [del último] año"). The word
// must not be a tiny one, and the words read, the gap and the word must lie
// in one sentence: words of the reader's own between two sentences come out
// as "a" or "al" of the next one, and in noise a stray word follows the first
// words of a sentence as readily.
constexpr std::size_t read_run = 3;
constexpr std::size_t tiny_word = 2;
// From this many characters an exact match is strong evidence on its own: the
// recogniser's stray words are short ("a", "the", "to").
constexpr std::size_t long_word = 7;

constexpr std::uint64_t pace_window_ms = 20'000;
constexpr std::uint64_t min_pace_span_ms = 4'000;
constexpr std::uint64_t voice_hangover_ms = 700;
constexpr std::uint64_t lost_after_ms = 4'000;
// The pace the prompter scrolls at while lost before any pace was reported:
// its default reading speed.
constexpr double default_wpm = 140.0;

// The fill's tie order: diagonal, then up, then left.
enum Step : std::uint8_t { diagonal, up, left };

std::uint64_t elapsed(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

void assign_code_points(std::u32string& out, std::string_view text) {
  out.clear();
  for_each_code_point(text, [&](UChar32 c) { out.push_back(static_cast<char32_t>(c)); });
}

std::u32string code_points(std::string_view text) {
  std::u32string out;
  assign_code_points(out, text);
  return out;
}

// Whether x has more than n bits set (n is small: twice an edit limit).
bool more_bits_than(std::uint64_t x, std::size_t n) {
  for (std::size_t k = 0; k < n && x != 0; ++k) x &= x - 1;
  return x != 0;
}

// Which characters occur, hashed into 64 bits. Each edit changes the set of
// characters by at most two, so twice the limit plus one differing bits prove
// a distance over the limit without computing it.
std::uint64_t character_mask(std::u32string_view text) {
  std::uint64_t mask = 0;
  for (const char32_t c : text) mask |= std::uint64_t{1} << (c % 64);
  return mask;
}

// Whether a and b, known to differ, are one insertion, deletion or substitution apart.
bool one_edit_apart(std::u32string_view a, std::u32string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t k = 0;
  while (k < a.size() && a[k] == b[k]) ++k;
  if (a.size() == b.size()) return a.substr(k + 1) == b.substr(k + 1);
  return a.substr(k) == b.substr(k + 1);
}

// Levenshtein distance of two different texts, or anything above limit once
// it is sure to exceed it: only distances up to the limit change a similarity
// that matters. Most word pairs are settled by the cheap cases.
std::size_t bounded_distance(std::u32string_view a, std::u32string_view b, std::size_t limit) {
  if (limit == 0) return 1;
  if (limit == 1) return one_edit_apart(a, b) ? 1 : 2;
  if (a.size() > b.size()) std::swap(a, b);
  constexpr std::size_t stack_columns = 64;
  std::array<std::size_t, stack_columns + 1> stack_row;  // filled below before any read
  std::vector<std::size_t> heap_row;
  std::size_t* row = stack_row.data();
  if (a.size() > stack_columns) {
    heap_row.resize(a.size() + 1);
    row = heap_row.data();
  }
  for (std::size_t k = 0; k <= a.size(); ++k) row[k] = k;
  for (std::size_t i = 1; i <= b.size(); ++i) {
    std::size_t diagonal_before = row[0];
    row[0] = i;
    std::size_t row_min = row[0];
    for (std::size_t k = 1; k <= a.size(); ++k) {
      const std::size_t above = row[k];
      const std::size_t substitute = diagonal_before + (a[k - 1] == b[i - 1] ? 0 : 1);
      row[k] = std::min(std::min(above, row[k - 1]) + 1, substitute);
      diagonal_before = above;
      row_min = std::min(row_min, row[k]);
    }
    if (row_min > limit) return limit + 1;
  }
  return row[a.size()];
}

}  // namespace

std::string_view state_name(FollowState state) {
  switch (state) {
    case FollowState::following: return "following";
    case FollowState::lost: return "lost";
    case FollowState::silent: break;
  }
  return "silent";
}

Aligner::Aligner(TokenList script, std::uint64_t start_word, float gate, AlignerConfig config)
    : config_(config) {
  state_.tokens = std::move(script.tokens);
  state_.sentence_starts = std::move(script.sentence_starts);
  state_.pos = start_token(state_.tokens, start_word);
  state_.gate = gate;

  row_width_ = config_.lookback + config_.lookahead + 1;
  cells_.resize((words_used + 1) * row_width_);
  token_chars_.reserve(state_.tokens.size());
  token_masks_.reserve(state_.tokens.size());
  for (const auto& token : state_.tokens) {
    token_chars_.push_back(code_points(token.text));
    token_masks_.push_back(character_mask(token_chars_.back()));
  }
  word_chars_.resize(words_used);
  word_masks_.resize(words_used);
  std::vector<std::size_t> limits;
  for (std::size_t longest = 0; longest <= 64; ++longest) limits.push_back(distance_limit(longest));
  distance_limits_ = std::move(limits);
}

void Aligner::note_level(float level, std::uint64_t now) {
  if (!(level >= state_.gate)) return;  // NaN is never voice
  // Speech resuming after a pause restarts the lost timer: pauses are not "lost".
  if (!state_.last_voice || elapsed(now, *state_.last_voice) > voice_hangover_ms) {
    state_.last_match = std::max(state_.last_match, now);
  }
  state_.last_voice = now;
}

std::optional<VoiceUpdate> Aligner::evaluate_state(std::uint64_t now) {
  drift(now);
  FollowState state = FollowState::lost;
  if (!state_.last_voice || elapsed(now, *state_.last_voice) > voice_hangover_ms) {
    state = FollowState::silent;
  } else if (elapsed(now, state_.last_match) <= lost_after_ms) {
    state = FollowState::following;
  }
  if (state == state_.reported_state) return std::nullopt;
  state_.reported_state = state;
  if (state == FollowState::lost && !state_.drift_word) {
    state_.drift_word =
        static_cast<double>(state_.pos < state_.tokens.size() ? state_.tokens[state_.pos].word
                                                              : (current_word().value_or(0) + 1));
  }
  return VoiceUpdate{current_word(), 0.0f, state, pace()};
}

// Moves the place the lost reader's prompter has scrolled to on by the time
// spent lost since the last chunk, at the pace it scrolls.
void Aligner::drift(std::uint64_t now) {
  if (state_.drift_word && state_.reported_state == FollowState::lost) {
    const double wpm = state_.last_pace ? static_cast<double>(*state_.last_pace) : default_wpm;
    *state_.drift_word += wpm * static_cast<double>(elapsed(now, state_.drift_at)) / 60'000.0;
  }
  state_.drift_at = now;
}

std::size_t Aligner::anchor() const {
  if (!state_.drift_word) return state_.pos;
  const auto word = static_cast<std::uint64_t>(*state_.drift_word);
  const auto& tokens = state_.tokens;
  const auto at = std::partition_point(tokens.begin(), tokens.end(),
                                       [&](const ScriptToken& token) { return token.word < word; });
  return std::max(state_.pos, static_cast<std::size_t>(at - tokens.begin()));
}

Window Aligner::window() const {
  const auto& tokens = state_.tokens;
  const std::size_t pos = anchor();
  const std::size_t start = pos > config_.lookback ? pos - config_.lookback : 0;

  std::size_t end = std::min(tokens.size(), pos + config_.lookahead);
  const auto& starts = state_.sentence_starts;
  const auto after = std::upper_bound(starts.begin(), starts.end(), pos);
  const auto ahead = static_cast<std::size_t>(starts.end() - after);
  if (config_.sentences_ahead > 0 && ahead >= config_.sentences_ahead) {
    end = std::min(end, *(after + static_cast<std::ptrdiff_t>(config_.sentences_ahead - 1)));
  }
  if (start >= end) return {start, {}};
  return {start, std::span(tokens).subspan(start, end - start)};
}

std::vector<Language> Aligner::window_languages() const {
  std::vector<Language> languages;
  for (const auto& token : window().tokens) {
    if (std::find(languages.begin(), languages.end(), token.lang) == languages.end()) {
      languages.push_back(token.lang);
    }
  }
  return languages;
}

std::optional<VoiceUpdate> Aligner::feed(Language lang, std::string_view text, bool final,
                                         std::uint64_t now) {
  std::vector<std::string> combined = state_.context[lang];
  std::size_t at = 0;
  while (at < text.size()) {
    const auto begin = text.find_first_not_of(" \t\n\r\f\v", at);
    if (begin == std::string_view::npos) break;
    const auto end = std::min(text.find_first_of(" \t\n\r\f\v", begin), text.size());
    auto form = match_form(text.substr(begin, end - begin));
    if (!form.empty() && form != "unk") combined.push_back(std::move(form));
    at = end;
  }

  if (final) {
    const std::size_t keep = std::min(combined.size(), context_words);
    state_.context[lang].assign(combined.end() - static_cast<std::ptrdiff_t>(keep), combined.end());
  }
  // Recognisers repeat the same partial many times a second.
  if (const auto last = state_.last_hypothesis.find(lang);
      last != state_.last_hypothesis.end() && last->second == combined) {
    return std::nullopt;
  }
  auto update = align(lang, combined, now);
  state_.last_hypothesis[lang] = std::move(combined);
  return update;
}

void Aligner::seek(std::uint64_t word, std::uint64_t now) {
  state_.pos = start_token(state_.tokens, word);
  state_.pace_history.clear();
  state_.last_match = now;
  state_.context.clear();
  state_.last_hypothesis.clear();
  state_.drift_word.reset();
}

void Aligner::set_gate(float gate) { state_.gate = gate; }

std::optional<VoiceUpdate> Aligner::align(Language lang, std::span<const std::string> combined,
                                          std::uint64_t now) {
  const Window window = this->window();
  if (combined.size() < 2 || window.tokens.empty()) return no_move(now);

  const auto words = combined.last(std::min(combined.size(), words_used));
  fill(lang, words, window);
  if (const auto back = retake(lang, words.size())) return move_to(*back, 1.0f, now);
  const auto chosen = choose(lang, words.size(), window);
  if (!chosen) return search_ahead(lang, words.size(), now);

  const Cell& best = cell(chosen->row, chosen->column);
  const double confidence = std::clamp(
      best.score / (2.0 * static_cast<double>(std::min<std::size_t>(words.size(), 4))), 0.0, 1.0);
  if (best.count < 2 || confidence < config_.min_confidence) {
    return search_ahead(lang, words.size(), now);
  }

  const std::size_t a = window.start + chosen->column - 1;
  const std::size_t pos = state_.pos;
  if (a < pos) {
    // A repeat of what was already read: proof of following, but no move.
    state_.last_match = now;
    if (state_.reported_state == FollowState::following) return std::nullopt;
    state_.reported_state = FollowState::following;
    return VoiceUpdate{current_word(), static_cast<float>(confidence), FollowState::following,
                       pace()};
  }

  const std::size_t move = a + 1 - pos;
  if (move > config_.max_jump && (confidence < config_.min_confidence + long_jump_margin ||
                                  best.count < config_.min_jump_matches)) {
    return search_ahead(lang, words.size(), now);
  }
  if (config_.require_new_evidence && !backed(lang, *chosen, window, move)) {
    return search_ahead(lang, words.size(), now);
  }
  return move_to(a, static_cast<float>(confidence), now);
}

// The reading moves on (or back, for a retake) past token `a`. A long move or
// one back starts the pace afresh: the words jumped over were not read at it.
std::optional<VoiceUpdate> Aligner::move_to(std::size_t a, float confidence, std::uint64_t now) {
  if (a + 1 > state_.pos + config_.max_jump || a + 1 < state_.pos) state_.pace_history.clear();
  state_.pos = a + 1;
  state_.last_match = now;
  state_.reported_state = FollowState::following;
  state_.drift_word.reset();
  const std::uint64_t word = state_.tokens[a].word;
  state_.pace_history.push_back({now, word});
  while (elapsed(now, state_.pace_history.front().time) > pace_window_ms)
    state_.pace_history.pop_front();
  const auto wpm = pace();
  if (wpm) state_.last_pace = wpm;
  return VoiceUpdate{word, confidence, FollowState::following, wpm};
}

// A reader who has not been followed for a while may have skipped on: the
// words just heard (loaded by fill) are looked for in the rest of the script,
// the nearer stretch first, as a run unmistakable enough to move there.
std::optional<VoiceUpdate> Aligner::search_ahead(Language lang, std::size_t words,
                                                 std::uint64_t now) {
  if (elapsed(now, state_.last_match) < config_.search_after_ms || words < config_.search_run) {
    return no_move(now);
  }
  const std::size_t pos = state_.pos;
  const std::size_t end = state_.tokens.size();
  const std::size_t near = std::min(end, pos + config_.search_near);
  auto found = unmistakable_run(words, pos, near, lang);
  if (!found && near < end) found = unmistakable_run(words, pos, end, lang);
  if (!found) return no_move(now);
  return move_to(*found, 1.0f, now);
}

// The last token of the place in tokens [from, to) where the longest run of
// the words heard, ending with the last word or the one before it, matches
// strongly enough; none when no place does or another one matches as long a run.
std::optional<std::size_t> Aligner::unmistakable_run(std::size_t words, std::size_t from,
                                                     std::size_t to, Language lang) const {
  std::size_t best = 0;
  std::size_t best_token = 0;
  bool tied = false;
  for (std::size_t token = from; token < to; ++token) {
    for (std::size_t word = words - 2; word < words; ++word) {
      const std::size_t run = run_ending_at(word, token, lang, state_.pos);
      if (run < config_.search_run || run < best) continue;
      std::size_t chars = 0;
      for (std::size_t k = 0; k < run; ++k) chars += token_chars_[token - k].size();
      if (chars < config_.search_run_chars) continue;
      // One place ending one word earlier has a shorter run: an equal one is another place.
      if (run == best) {
        tied = true;
        continue;
      }
      best = run;
      best_token = token;
      tied = false;
    }
  }
  if (best == 0 || tied) return std::nullopt;
  return best_token;
}

// How many words heard, ending with `word`, match the tokens ending at
// `token` one for one, on tokens at or after `lowest` in the recogniser's language.
std::size_t Aligner::run_ending_at(std::size_t word, std::size_t token, Language lang,
                                   std::size_t lowest) const {
  std::size_t run = 0;
  while (run <= word && token >= lowest + run && state_.tokens[token - run].lang == lang &&
         similarity(word - run, token - run) > 0) {
    ++run;
  }
  return run;
}

// The words heard, ending with `word`, that match the tokens ending at
// `token` one for one, one word inside the run perhaps misheard ("most of
// than support" for "most of them support"): how many matched, and the
// run's first token.
std::pair<std::size_t, std::size_t> Aligner::retake_run(std::size_t word, std::size_t token,
                                                        Language lang) const {
  std::size_t matched = 0;
  std::size_t reach = 0;  // tokens back to the furthest match
  bool slipped = false;
  for (std::size_t k = 0; k <= word && k <= token && state_.tokens[token - k].lang == lang; ++k) {
    if (similarity(word - k, token - k) > 0) {
      ++matched;
      reach = k;
    } else if (slipped || matched == 0) {
      break;
    } else {
      slipped = true;
    }
  }
  return {matched, token - reach};
}

// With follow_back: the last token of an earlier sentence the words heard
// start again, when the last word heard ends a run of at least search_run
// matched words (one more perhaps misheard) from the sentence's first or
// second word, behind the place, and the word heard before the run does not
// lead into it (words read straight on into a sentence are the first
// reading, not a retake).
std::optional<std::size_t> Aligner::retake(Language lang, std::size_t words) const {
  if (!config_.follow_back || words < config_.search_run) return std::nullopt;
  const auto& starts = state_.sentence_starts;
  const auto current = std::upper_bound(starts.begin(), starts.end(), state_.pos);
  const auto earliest =
      current - std::min<std::ptrdiff_t>(current - starts.begin(),
                                         static_cast<std::ptrdiff_t>(config_.retake_sentences));
  if (earliest == current) return std::nullopt;
  for (std::size_t token = *earliest; token + 1 < state_.pos; ++token) {
    const auto [matched, first] = retake_run(words - 1, token, lang);
    if (matched < config_.search_run) continue;
    // `first` copied: clang (the fuzz build) cannot capture a structured binding.
    const bool from_start = std::any_of(earliest, current, [first = first](std::size_t start) {
      return first == start || first == start + 1;
    });
    if (from_start) return token;
  }
  return std::nullopt;
}

void Aligner::fill(Language lang, std::span<const std::string> words, const Window& window) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    assign_code_points(word_chars_[i], words[i]);
    word_masks_[i] = character_mask(word_chars_[i]);
  }
  const std::size_t columns = window.tokens.size();
  std::fill_n(cells_.begin(), columns + 1, Cell{});
  for (std::size_t i = 1; i <= words.size(); ++i) {
    const Cell* previous = &cell(i - 1, 0);
    Cell* row = &cell(i, 0);
    row[0] = {};
    for (std::size_t j = 1; j <= columns; ++j) {
      const ScriptToken& token = window.tokens[j - 1];
      const bool ours = token.lang == lang;
      const bool plain = ours && !token.from_number;
      const double sim = ours ? similarity(i - 1, window.start + j - 1) : 0.0;
      const bool matched = sim > 0;

      const Cell& before = previous[j - 1];
      const double diagonal_raw = before.score + (matched ? 2.0 * sim
                                                  : plain ? mismatch_plain
                                                          : mismatch_other);
      Cell next{std::max(diagonal_raw, 0.0),
                diagonal_raw <= 0 ? 0 : before.count + (matched ? 1u : 0u), diagonal, matched};

      const Cell& above = previous[j];
      if (above.score + extra_word > next.score) {
        next.score = above.score + extra_word;
        next.count = above.count;
        next.step = up;
      }
      const Cell& beside = row[j - 1];
      const double skipped = beside.score + (plain ? skipped_plain : 0.0);
      if (skipped > next.score) {
        next.score = skipped;
        next.count = beside.count;
        next.step = left;
      }
      if (next.score <= 0) next.count = 0;
      row[j] = next;
    }
  }
}

// Similarity of recognised word `word` and a token, as 0 whenever it falls
// below the match threshold: there its exact value changes no score.
double Aligner::similarity(std::size_t word, std::size_t position) const {
  const std::u32string& a = word_chars_[word];
  const std::u32string& b = token_chars_[position];
  const std::uint64_t differing = word_masks_[word] ^ token_masks_[position];
  if (differing == 0 && a == b) return 1.0;
  const std::size_t longest = std::max(a.size(), b.size());
  const std::size_t limit =
      longest < distance_limits_.size() ? distance_limits_[longest] : distance_limit(longest);
  const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > limit || more_bits_than(differing, 2 * limit)) return 0;
  const std::size_t distance = bounded_distance(a, b, limit);
  return distance > limit ? 0 : 1.0 - static_cast<double>(distance) / static_cast<double>(longest);
}

// The largest edit distance at which two texts, the longer of `longest`
// characters, still reach the match threshold.
std::size_t Aligner::distance_limit(std::size_t longest) const {
  std::size_t limit = 0;
  while (limit < longest && 1.0 - static_cast<double>(limit + 1) / static_cast<double>(longest) >=
                                config_.match_threshold) {
    ++limit;
  }
  return limit;
}

std::optional<Aligner::Candidate> Aligner::choose(Language lang, std::size_t rows,
                                                  const Window& window) const {
  std::optional<Candidate> chosen;
  for (std::size_t i = rows - 1; i <= rows; ++i) {
    // The word before the last is expected at pos - 1, the last at pos.
    const auto expected = static_cast<std::int64_t>(state_.pos) - (i == rows ? 0 : 1);
    for (std::size_t j = 1; j <= window.tokens.size(); ++j) {
      const Cell& here = cell(i, j);
      if (here.score <= 0 || !here.matched || window.tokens[j - 1].lang != lang) continue;
      const auto a = static_cast<std::int64_t>(window.start + j - 1);
      const double rank =
          here.score -
          distance_penalty * static_cast<double>(std::max<std::int64_t>(0, a - expected));
      if (!chosen || rank > chosen->rank) chosen = Candidate{i, j, rank};
    }
  }
  return chosen;
}

// Whether the words just heard back a forward move of `move` tokens to the
// chosen cell. They are the words matched in a row that end there, on tokens
// at or after pos: diagonal steps, passing only tokens that are free to skip
// (numbers, other languages). The path's earlier matches only show that the
// words already read were read. Words that continue from pos back any move;
// otherwise they must stand on their own, since a stray word or two
// re-matched past a gap is what a grammar-restricted recogniser makes of a
// word it has not heard yet.
bool Aligner::backed(Language lang, Candidate chosen, const Window& window,
                     std::size_t move) const {
  const auto costly = [&](std::size_t token) {
    return state_.tokens[token].lang == lang && !state_.tokens[token].from_number;
  };
  std::size_t weight = 0;
  std::size_t first_row = chosen.row + 1;            // the row of the word heard at `first`
  std::size_t first = window.start + chosen.column;  // one past the chosen token
  for (std::size_t i = chosen.row, j = chosen.column;
       i > 0 && j > 0 && window.start + j - 1 >= state_.pos;) {
    const Cell& here = cell(i, j);
    const std::size_t token = window.start + j - 1;
    if (here.step == left && !costly(token)) {
      --j;
      continue;
    }
    if (here.step != diagonal || !here.matched) break;
    const bool long_exact =
        word_chars_[i - 1].size() >= long_word && word_chars_[i - 1] == token_chars_[token];
    weight += long_exact ? config_.min_jump_matches : 1;
    first = token;
    first_row = i;
    --i;
    --j;
  }
  if (weight == 0) return false;
  return continues_from_pos(lang, first) || resumes_after_reading(first_row, first) ||
         weight >= (move > config_.max_jump ? config_.min_jump_matches : 2);
}

// Whether words heard from token `first` on continue from pos: the
// recogniser missed at most one token in between, or two before a word that
// is not short, or two short words.
bool Aligner::continues_from_pos(Language lang, std::size_t first) const {
  const std::size_t gap = first - state_.pos;
  if (gap <= missed_tokens) return true;
  if (gap > missed_two_tokens) return false;
  if (token_chars_[first].size() > short_word) return true;
  for (std::size_t token = state_.pos; token < first; ++token) {
    const bool costly = state_.tokens[token].lang == lang && !state_.tokens[token].from_number;
    if (costly && token_chars_[token].size() > short_word) return false;
  }
  return true;
}

// Whether the word heard at token `first` (row `first_row`) follows two
// unheard tokens and is not tiny, the read_run words heard before it match
// the read_run tokens before pos in a row, and all of them lie in one sentence.
bool Aligner::resumes_after_reading(std::size_t first_row, std::size_t first) const {
  const std::size_t pos = state_.pos;
  if (first != pos + missed_two_tokens || token_chars_[first].size() <= tiny_word) return false;
  if (first_row < read_run + 1 || pos < read_run) return false;
  const auto& starts = state_.sentence_starts;
  const auto sentence = std::upper_bound(starts.begin(), starts.end(), pos - read_run);
  if (sentence != starts.end() && *sentence <= first) return false;
  for (std::size_t k = 1; k <= read_run; ++k) {
    if (similarity(first_row - 1 - k, pos - k) <= 0) return false;
  }
  return true;
}

std::optional<VoiceUpdate> Aligner::no_move(std::uint64_t now) { return evaluate_state(now); }

std::optional<std::uint64_t> Aligner::current_word() const {
  if (state_.pos == 0) return std::nullopt;
  return state_.tokens[state_.pos - 1].word;
}

std::optional<float> Aligner::pace() const {
  if (state_.pace_history.empty()) return std::nullopt;
  const PaceEntry& first = state_.pace_history.front();
  const PaceEntry& last = state_.pace_history.back();
  const std::uint64_t span = elapsed(last.time, first.time);
  if (span < min_pace_span_ms || last.word <= first.word) return std::nullopt;
  return static_cast<float>(last.word - first.word) * 60'000.0f / static_cast<float>(span);
}

}  // namespace voice
