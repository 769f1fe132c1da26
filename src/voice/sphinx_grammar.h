#pragma once
// The two grammar shapes the PocketSphinx providers listen with, as finite
// state grammars over words already in the decoder's dictionary.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "voice/engine.h"

struct fsg_model_s;
struct logmath_s;
struct ps_decoder_s;

namespace voice {

struct FsgFree {
  void operator()(fsg_model_s* fsg) const;
};
using Fsg = std::unique_ptr<fsg_model_s, FsgFree>;

// Any sequence of the words: one state that loops on every word. Suits a
// model that knows the language: it hears what was said.
Fsg word_loop_grammar(logmath_s* lmath, const std::vector<std::string>& words,
                      const StopFlag& stop);

// Words of the script in reading order. An utterance starts at any word, the
// likelier the nearer it is to word `next` (the one the reader should say
// next), and goes on to the following word; it may step over one or two (a
// word missed or left out) at a cost, and only at a prohibitive cost jump to
// another place. Suits a model that does not know the language: the order
// tells it which of the script's words it hears; restarts, skipped sentences
// and words of the reader's own are left to the next utterance and the aligner.
// `garbage`, when given, are words of one phone each: at a high cost the
// utterance may leave the script for any run of them and come back, so words
// of the reader's own are not forced onto the script's next words.
Fsg script_order_grammar(logmath_s* lmath, const std::vector<std::string>& reading,
                         std::size_t next, const std::vector<std::string>& garbage = {});

// The script-order grammar over the aligner's window (up to 20 tokens past the
// next one), set again before each utterance once the reader has moved: the
// recogniser listens for the words around the reader's place, not the whole script's.
class WindowGrammar {
 public:
  // `said_as`: a script token's text -> the dictionary word said for it.
  // `garbage`: see script_order_grammar.
  explicit WindowGrammar(std::unordered_map<std::string, std::string> said_as,
                         std::vector<std::string> garbage = {})
      : said_as_(std::move(said_as)), garbage_(std::move(garbage)) {}

  void expect(const Expected& expected) { expected_ = expected; }

  // Called between utterances; makes the window grammar the decoder's search
  // again if another was used since. False when no grammar is set: the window has
  // no word the recogniser can say, or the decoder refused it.
  bool set_for_next_utterance(ps_decoder_s* ps);

  // How many words past the next one a hypothesis of the grammar in use
  // starts, at the nearest place its first word has; none for no words.
  std::optional<std::size_t> entered_ahead(std::string_view hypothesis) const;

  // The last word of a hypothesis of two words or more does not follow the
  // one before it in the grammar in use (as the next word, or over one or
  // two), wherever that one is.
  bool last_word_jumped(std::string_view hypothesis) const;

  // The reader's place has moved past the last word the grammar in use
  // listens for (false before any grammar, or when the reader went back).
  bool reader_left_window() const;

 private:
  std::unordered_map<std::string, std::string> said_as_;
  std::vector<std::string> garbage_;
  Expected expected_;
  Expected set_;  // what the grammar in use was built for
  bool any_set_ = false;
  // The new grammar gets the name the search in use does not have, so the
  // decoder never frees the search it is pointing at.
  bool second_name_ = false;
  std::vector<std::string> words_in_use_;
  std::size_t next_in_use_ = 0;
};

}  // namespace voice
