#pragma once
// Decides which word of the script the speaker has just said: a local
// alignment of the last recognised words against a window of script tokens
// around the current position, plus the follow state and the reading pace.
// One aligner per voice run, used by the voice worker thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "voice/normalize.h"

namespace voice {

enum class FollowState : std::uint8_t { following, silent, lost };

// "following", "silent", "lost": the wire values.
std::string_view state_name(FollowState state);

struct AlignerConfig {
  std::size_t lookback = 12;        // tokens before pos in the search window
  std::size_t sentences_ahead = 3;  // the window ends at the third sentence start after pos
  std::size_t lookahead = 90;       // ... and at the latest at pos + 90
  std::size_t max_jump = 10;        // longer forward moves need extra evidence
  std::size_t min_jump_matches = 3;
  double min_confidence = 0.5;
  double match_threshold = 0.72;
  // A forward move must be backed by the words just heard: matched in a row
  // up to the chosen token, and either continuing from pos (one missed token
  // allowed, or two before a word that is not short, or two short ones, or two
  // when the three words heard before them were the last three read, all in
  // one sentence) or at
  // least 2 of them (min_jump_matches beyond max_jump; a long
  // word matched exactly counts as that many). Without it a grammar-restricted
  // recogniser's stray "the" far ahead inherits the score and the match count
  // of the words already read and drags the text ahead of the reader. false
  // runs the earlier rule, which the replay benchmark reports side by side
  // with this one.
  bool require_new_evidence = true;
  // A reader who has gone this long without a move is looked for beyond the
  // window too (the rest of the script ahead, nearest stretch first), by a run
  // of `search_run` words heard in a row, together at least
  // `search_run_chars` long, found in one place only.
  std::uint64_t search_after_ms = 1'500;
  std::size_t search_run = 4;
  std::size_t search_run_chars = 16;
  std::size_t search_near = 400;  // tokens past pos searched first
  // The reader who starts one of the last `retake_sentences` sentences again
  // (from its first or second word, `search_run` words of it heard in a row)
  // is followed back there. Off, repeats keep the place.
  bool follow_back = false;
  std::size_t retake_sentences = 3;
};

struct VoiceUpdate {
  std::optional<std::uint64_t> word;  // last word read; none at position 0
  float confidence = 0;               // 0 for a pure state change
  FollowState state = FollowState::silent;
  std::optional<float> wpm;

  friend bool operator==(const VoiceUpdate&, const VoiceUpdate&) = default;
};

struct PaceEntry {
  std::uint64_t time = 0;
  std::uint64_t word = 0;
};

// Times are milliseconds since the voice worker started.
struct AlignerState {
  std::vector<ScriptToken> tokens;
  std::vector<std::size_t> sentence_starts;
  std::size_t pos = 0;  // next expected token
  float gate = 0;
  std::optional<std::uint64_t> last_voice;
  std::uint64_t last_match = 0;
  FollowState reported_state = FollowState::silent;
  std::deque<PaceEntry> pace_history;
  std::map<Language, std::vector<std::string>> context;
  std::map<Language, std::vector<std::string>> last_hypothesis;
  // While lost the prompter scrolls on at the reader's last pace: the search
  // window moves with it, from `drift_word` (the word it has reached) on.
  std::optional<double> drift_word;
  std::uint64_t drift_at = 0;
  std::optional<float> last_pace;  // the last pace reported, which that scrolling uses
};

// Tokens [start, start + tokens.size()) of the script.
struct Window {
  std::size_t start = 0;
  std::span<const ScriptToken> tokens;
};

class Aligner {
 public:
  Aligner(TokenList script, std::uint64_t start_word, float gate, AlignerConfig config = {});

  void note_level(float level, std::uint64_t now);
  std::optional<VoiceUpdate> evaluate_state(std::uint64_t now);
  Window window() const;
  // The token the window is built around: pos, or while lost the place the
  // prompter's scrolling has reached.
  std::size_t anchor() const;
  std::vector<Language> window_languages() const;
  std::optional<VoiceUpdate> feed(Language lang, std::string_view text, bool final,
                                  std::uint64_t now);
  void seek(std::uint64_t word, std::uint64_t now);
  void set_gate(float gate);

  const AlignerState& state() const { return state_; }
  const AlignerConfig& config() const { return config_; }

 private:
  struct Cell {
    double score = 0;         // H
    std::uint32_t count = 0;  // Q
    std::uint8_t step = 0;    // which neighbour produced the cell
    bool matched = false;     // similarity reached the match threshold
  };
  struct Candidate {
    std::size_t row = 0;
    std::size_t column = 0;
    double rank = 0;
  };

  std::optional<VoiceUpdate> align(Language lang, std::span<const std::string> combined,
                                   std::uint64_t now);
  void fill(Language lang, std::span<const std::string> words, const Window& window);
  std::optional<Candidate> choose(Language lang, std::size_t rows, const Window& window) const;
  bool backed(Language lang, Candidate chosen, const Window& window, std::size_t move) const;
  bool continues_from_pos(Language lang, std::size_t first) const;
  bool resumes_after_reading(std::size_t first_row, std::size_t first) const;
  double similarity(std::size_t word, std::size_t position) const;
  std::size_t distance_limit(std::size_t longest) const;
  std::optional<VoiceUpdate> no_move(std::uint64_t now);
  std::optional<VoiceUpdate> search_ahead(Language lang, std::size_t words, std::uint64_t now);
  std::optional<std::size_t> unmistakable_run(std::size_t words, std::size_t from, std::size_t to,
                                              Language lang) const;
  std::size_t run_ending_at(std::size_t word, std::size_t token, Language lang,
                            std::size_t lowest) const;
  std::pair<std::size_t, std::size_t> retake_run(std::size_t word, std::size_t token,
                                                 Language lang) const;
  std::optional<std::size_t> retake(Language lang, std::size_t words) const;
  std::optional<VoiceUpdate> move_to(std::size_t token, float confidence, std::uint64_t now);
  void drift(std::uint64_t now);
  std::optional<std::uint64_t> current_word() const;
  std::optional<float> pace() const;
  Cell& cell(std::size_t row, std::size_t column) { return cells_[row * row_width_ + column]; }
  const Cell& cell(std::size_t row, std::size_t column) const {
    return cells_[row * row_width_ + column];
  }

  AlignerConfig config_;
  AlignerState state_;
  // Scratch for one alignment, sized once: (words used + 1) x (window + 1).
  std::vector<Cell> cells_;
  std::size_t row_width_ = 0;
  std::vector<std::u32string> token_chars_;  // tokens as code points, for the edit distance
  std::vector<std::uint64_t> token_masks_;   // their character sets, to rule out most pairs at once
  std::vector<std::u32string> word_chars_;   // the recognised words being aligned
  std::vector<std::uint64_t> word_masks_;
  std::vector<std::size_t> distance_limits_;  // distance_limit by length, for short words
};

}  // namespace voice
