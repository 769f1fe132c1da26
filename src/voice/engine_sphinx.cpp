#include "voice/engine_sphinx.h"

#include <pocketsphinx.h>
#include <samplerate.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/native_library.h"
#include "voice/in_child.h"
#include "voice/pronouncers.h"
#include "voice/sphinx_grammar.h"

namespace voice {

namespace {

constexpr double model_rate = 16000.0;  // the rate the acoustic model was trained at
// An utterance ends at a pause (PocketSphinx's voice detector waits 0.5 s) or
// after this much speech, so results stay short.
constexpr std::size_t max_utterance_samples = std::size_t{15} * 16000;
// A window grammar is set again only between utterances, and a fast reader
// leaves the window within seconds: the utterance is cut sooner.
constexpr std::size_t max_window_utterance = std::size_t{5} * 16000;
// Frames (10 ms) of silence that end an utterance: the voice detector's own
// 0.5 s, or 0.15 s for a window grammar, whose next utterance then starts at
// the reader's new place (a reader pauses that long between sentences).
constexpr int utterance_pause = 50;
constexpr int window_utterance_pause = 15;
// Speech after which a run's first utterance in a noisy room that has not
// moved the reader's place is heard again (see OpeningAudio).
constexpr std::size_t opening_look_samples = std::size_t{12} * 16000 / 10;
// Words a partial path may start past the reader's place before anything has been heard.
constexpr std::size_t first_words_ahead = 2;
// A quarter second a word, 240 words a minute: faster than anyone reads aloud.
constexpr std::size_t fastest_word_samples = 16000 / 4;

// The English model's phones, each also a word of its own for the window
// grammar's way off the script. Their names cannot be script words (those are
// letters and digits only), and they are taken out of what the recogniser reports.
constexpr const char* english_phones[] = {
    "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D", "DH", "EH", "ER", "EY",
    "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M", "N",  "NG", "OW", "OY",
    "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V", "W",  "Y",  "Z",  "ZH"};
constexpr char garbage_mark = '~';

// A dictionary entry's word: "word" and its alternates "word(2)", ... are one.
std::string base_word(const std::string& entry) {
  const auto open = entry.find('(');
  return open != std::string::npos && !entry.empty() && entry.back() == ')' ? entry.substr(0, open)
                                                                            : entry;
}

std::optional<Pronunciations> read_dictionary(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  Pronunciations words;
  std::string line;
  while (std::getline(in, line)) {
    const auto space = line.find_first_of(" \t");
    if (space == std::string::npos || space == 0) continue;
    const auto phones = line.find_first_not_of(" \t", space);
    if (phones == std::string::npos) continue;
    words[base_word(line.substr(0, space))].push_back(line.substr(phones));
  }
  if (words.empty()) return std::nullopt;
  return words;
}

std::optional<std::filesystem::path> find_dictionary(const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".dict" && entry.is_regular_file(ec))
      found.push_back(entry.path());
  }
  if (found.empty()) return std::nullopt;
  return *std::min_element(found.begin(), found.end());
}

// PocketSphinx logs every step; the program's output must stay quiet.
void silence_library_log() {
  static std::once_flag once;
  std::call_once(once, [] { err_set_logfp(nullptr); });
}

struct DecoderFree {
  void operator()(ps_decoder_t* ps) const { ps_free(ps); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderFree>;
struct ResamplerFree {
  void operator()(SRC_STATE* state) const { src_delete(state); }
};
using Resampler = std::unique_ptr<SRC_STATE, ResamplerFree>;

// Converts the capture rate to the model's rate with a real (sinc) resampler;
// state carries over between chunks.
class RateConverter {
 public:
  explicit RateConverter(double from_rate) : ratio_(model_rate / from_rate) {
    if (from_rate != model_rate) {
      int error = 0;
      state_.reset(src_new(SRC_SINC_FASTEST, 1, &error));
    }
  }
  bool ok() const { return ratio_ == 1.0 || state_ != nullptr; }

  std::span<const std::int16_t> convert(std::span<const std::int16_t> in) {
    if (!state_) return in;
    input_.resize(in.size());
    std::transform(in.begin(), in.end(), input_.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
    output_.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) * ratio_)) +
                   16);
    SRC_DATA data{};
    data.data_in = input_.data();
    data.input_frames = static_cast<long>(input_.size());
    data.data_out = output_.data();
    data.output_frames = static_cast<long>(output_.size());
    data.src_ratio = ratio_;
    samples_.clear();
    if (src_process(state_.get(), &data) != 0) return samples_;
    samples_.resize(static_cast<std::size_t>(data.output_frames_gen));
    std::transform(
        output_.begin(), output_.begin() + data.output_frames_gen, samples_.begin(),
        [](float x) { return static_cast<std::int16_t>(std::clamp(x, -1.0f, 1.0f) * 32767.0f); });
    return samples_;
  }

 private:
  double ratio_;
  Resampler state_;
  std::vector<float> input_, output_;
  std::vector<std::int16_t> samples_;
};

// Drops the garbage words from a hypothesis.
std::string without_garbage(const char* hypothesis) {
  std::string out;
  for (const char* at = hypothesis; *at;) {
    const char* end = std::strchr(at, ' ');
    if (!end) end = at + std::strlen(at);
    if (end > at && *at != garbage_mark) {
      if (!out.empty()) out += ' ';
      out.append(at, end);
    }
    at = *end ? end + 1 : end;
  }
  return out;
}

// The recogniser normalises what it hears by a cepstral mean that starts at
// the model's and moves towards the room's as utterances end. In a noisy room
// the first utterance is heard with a mean far from the room's, and the
// decoder names few of its words. Its audio is kept: when its first 1.2 s of
// speech have not moved the reader's place, the utterance ends (the mean
// moves), starts again and hears that audio once more, then goes on with live
// audio. Once a run. (Measured on the English readings in pink noise and
// babble: garden in babble at 10 dB 85.6 -> 95.2 % within two words, in babble
// at 5 dB 81.7 -> 83.7, welcome in pink noise at 5 dB 84.9 -> 87.4, no reading
// lower. After 1.5 s the opening is lost again; after 1.0 s a reading whose
// place moves at 1.2 s is heard again too and loses its way later on.)
class OpeningAudio {
 public:
  // Whether audio is still kept, and so the opening may still be heard again.
  bool open() const { return open_; }

  void keep(std::span<const std::int16_t> samples) {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    // A bounded buffer: the voice detector may say "speech" late.
    if (samples_.size() > max_samples)
      samples_.erase(samples_.begin(), samples_.end() - max_samples);
  }

  // The audio kept; nothing is kept after.
  std::vector<std::int16_t> take() {
    open_ = false;
    return std::exchange(samples_, {});
  }

 private:
  static constexpr std::size_t max_samples = std::size_t{3} * 16000;
  bool open_ = true;
  std::vector<std::int16_t> samples_;
};

// When the recogniser listens along the window in reading order: always, or
// only while the room is noisy (otherwise the decoder's "script" search).
enum class WindowUse : std::uint8_t { always, in_noise };

class SphinxRecogniser final : public Recogniser {
 public:
  SphinxRecogniser(Decoder decoder, double sample_rate, std::optional<WindowGrammar> window,
                   WindowUse use)
      : decoder_(std::move(decoder)),
        rate_(sample_rate),
        window_(std::move(window)),
        use_(use),
        speech_onset_(speech_onset_samples(decoder_.get())) {}
  ~SphinxRecogniser() override {
    if (in_utterance_) ps_end_utt(decoder_.get());
  }
  SphinxRecogniser(const SphinxRecogniser&) = delete;
  SphinxRecogniser& operator=(const SphinxRecogniser&) = delete;

  bool ok() const { return rate_.ok(); }

  void expect(const Expected& expected) override {
    if (window_) window_->expect(expected);
    noisy_room_ = expected.noisy_room;
    place_ = expected.window.data() + expected.next;
  }

  Recognition recognise(std::span<const std::int16_t> samples) override {
    ps_decoder_t* ps = decoder_.get();
    if (!in_utterance_ && !start_utterance(ps)) return {};
    const auto converted = rate_.convert(samples);
    ps_process_raw(ps, converted.data(), converted.size(), FALSE, FALSE);
    const bool keeping = in_noisy_window() && opening_.open();
    if (keeping) opening_.keep(converted);
    const bool speaking = ps_get_in_speech(ps) != 0;
    if (speaking) speech_samples_ += converted.size();
    if (keeping && speech_samples_ >= opening_look_samples && place_ == place_at_start_)
      return hear_opening_again(ps);
    const bool pause = was_speaking_ && !speaking;
    was_speaking_ = speaking;
    if (pause || speech_samples_ > utterance_cap_ || outrun()) {
      ps_end_utt(ps);
      if (keeping) opening_.take();
      in_utterance_ = false;
      speech_samples_ = 0;
      was_speaking_ = false;
      std::string heard = hypothesis();
      heard_any_ = heard_any_ || !heard.empty();
      return {std::move(heard), true};
    }
    if (!speaking) return {};
    return partial();
  }

 private:
  bool in_noisy_window() const { return in_window_ && use_ == WindowUse::in_noise; }

  Recognition partial() {
    std::string heard = hypothesis();
    if (in_noisy_window()) drop_jumped_last_word(heard);
    if (guessing_ahead(heard)) return {};
    return {std::move(heard), false};
  }

  // See OpeningAudio. The utterance goes on: its grammar, its speech so far
  // and where it ends stay as they were.
  Recognition hear_opening_again(ps_decoder_t* ps) {
    const auto kept = opening_.take();
    ps_end_utt(ps);
    ps_start_utt(ps);
    ps_process_raw(ps, kept.data(), kept.size(), FALSE, FALSE);
    return partial();
  }

  // Until the first words are heard the reader is at the place the run
  // started from; the decoder's early partial paths along the script jump
  // about, and one entered further on than a missed word or two is a guess
  // that would pull the text ahead. Along a Spanish script it is followed
  // once the reader has spoken long enough to have said the words it steps
  // over as well as the ones it names (the decoder often misses a reading's
  // first words; the voice detector says "speech" only some way into it, so
  // that stretch counts too). In a noisy room noise and words of the
  // reader's own are forced onto the next script words all along, so there a
  // short path (one or two words) entered far ahead is a guess before and
  // after the first words; a longer one is followed by the same time rule.
  // A final hypothesis still counts.
  bool guessing_ahead(std::string_view partial) const {
    if (!in_window_) return false;
    const auto named = static_cast<std::size_t>(std::ranges::count(partial, ' ')) + 1;
    if (heard_any_ && (use_ == WindowUse::always || named >= 3)) return false;
    const auto ahead = window_->entered_ahead(partial);
    if (!ahead || *ahead <= first_words_ahead) return false;
    const bool too_soon = speech_samples_ + speech_onset_ < (*ahead + named) * fastest_word_samples;
    return use_ == WindowUse::in_noise ? named < 3 || too_soon : too_soon;
  }

  // In a noisy room the voice detector hears no pause between sentences, so
  // an utterance runs its full 5 s; a reader who has meanwhile read past the
  // end of the window its grammar listens along (as after a skipped sentence)
  // is heard only once the next one starts. It is cut there instead.
  bool outrun() const {
    return in_window_ && use_ == WindowUse::in_noise && window_->reader_left_window();
  }

  // In a noisy room the word a partial path has just taken is often noise
  // forced onto a later script word. One that does not go on in reading order
  // from the word before it (the next word, or over one or two) waits until
  // the path goes on from it or the utterance ends.
  void drop_jumped_last_word(std::string& partial) const {
    if (!window_->last_word_jumped(partial)) return;
    partial.resize(partial.rfind(' '));
  }

  // The speech the voice detector hears before it says "speech": its
  // -vad_startspeech frames (0.1 s by default), not counted in speech_samples_.
  static std::size_t speech_onset_samples(ps_decoder_t* ps) {
    cmd_ln_t* config = ps_get_config(ps);
    const auto frames = cmd_ln_int32_r(config, "-vad_startspeech");
    const auto frame_rate = cmd_ln_int32_r(config, "-frate");
    if (frames <= 0 || frame_rate <= 0) return 0;
    return static_cast<std::size_t>(frames) * static_cast<std::size_t>(model_rate) /
           static_cast<std::size_t>(frame_rate);
  }

  // The grammar of the utterance is chosen as it starts: the decoder takes
  // a new search only between utterances.
  bool start_utterance(ps_decoder_t* ps) {
    in_window_ =
        window_ && (use_ == WindowUse::always || (use_ == WindowUse::in_noise && noisy_room_));
    if (in_window_ ? !window_->set_for_next_utterance(ps)
                   : use_ == WindowUse::in_noise && ps_set_search(ps, "script") != 0) {
      return false;
    }
    utterance_cap_ = in_window_ ? max_window_utterance : max_utterance_samples;
    place_at_start_ = place_;
    ps_start_utt(ps);
    in_utterance_ = true;
    return true;
  }

  std::string hypothesis() {
    const char* hyp = ps_get_hyp(decoder_.get(), nullptr);
    return hyp ? without_garbage(hyp) : "";
  }

  Decoder decoder_;
  RateConverter rate_;
  std::optional<WindowGrammar> window_;
  WindowUse use_;
  bool noisy_room_ = false;
  bool in_window_ = false;  // this utterance listens along the window
  std::size_t utterance_cap_ = max_utterance_samples;
  bool in_utterance_ = false;
  bool was_speaking_ = false;
  std::size_t speech_samples_ = 0;
  std::size_t speech_onset_;  // see speech_onset_samples
  bool heard_any_ = false;    // a final hypothesis of this run had words
  // The reader's next token, as told and as the utterance started.
  const ScriptToken* place_ = nullptr;
  const ScriptToken* place_at_start_ = nullptr;
  OpeningAudio opening_;
};

// How the decoder listens: for the script's own language's model (a word loop)
// or along the script through a model of another language (a window grammar).
struct Listening {
  int pause_frames = utterance_pause;
  // Words come in at a probability of 0.005 rather than the library's 0.65:
  // every script word is in the word loop, so a noisy room otherwise comes out
  // as a stream of short ones ("a", "who", "on") between the words really
  // read, which breaks them up for the aligner. Quiet readings follow as before.
  const char* word_insertion = "0.005";
  const char* word_exit_beam = "7e-29";  // the library's own
};

// Along the script the grammar's order already keeps stray words out, and the
// English model hears Spanish words too poorly to pay 0.005 for each: the
// decoder then drops whole stretches of the reading (worst Spanish reading
// 40 % within two words, against 76 % at the library's 0.65). For the same
// reason a Spanish word said fast often ends well below the best path of the
// moment: with the library's word exit beam the decoder drops it there and
// falls behind the reader. Its exits are kept as wide as every other state
// (the library's 1e-48 beam; worst Spanish reading 85.3 -> 86.8 %, 210 wpm
// readings up to 6 points, no reading worse, wider beams change nothing).
constexpr Listening along_script{window_utterance_pause, "0.65", "1e-48"};

// In a noisy room the reader's words score poorly against the acoustic model
// all along, and with the library's beams (1e-48) the decoder prunes the path
// through a word it heard badly, as a reading's first words in babble: the
// window grammars of a noisy room search a wider beam. (Measured on the English
// readings in pink noise and babble: 1e-55 lifts three of twenty within two
// words, river in babble at 10 dB 93.1 -> 98.3 %, and lowers none; 1e-60 costs
// garden in babble 4 points; 1e-80 runs several times slower.)
constexpr double noisy_room_beam = 1e-55;

// The quiet room's word insertion of 0.005 keeps noise from coming out as a
// stream of short words; along the window grammar's reading order it also
// keeps the decoder from naming the reader's words once noise drowns them, and
// after a sentence it missed it stays silent until the window is left behind.
// The window grammars of a noisy room pay 0.01 a word. (Measured on the
// English readings in pink noise and babble: garden in pink noise at 5 dB
// 46.2 -> 80.8 % within two words, no reading ahead more than 0.9 %, others
// within three points; 0.02 puts lecture in pink noise at 5 dB 3.8 % ahead,
// the language weight lowered from 6.5 to 5 puts it 2.9 % ahead.)
constexpr double noisy_room_word_insertion = 0.01;

// A search takes its beams and word insertion from the decoder's settings as
// it is built. The word loop of a quiet room is built first, with the quiet
// room's; after it only a noisy room builds searches (its window grammars),
// with its own.
void set_up_for_noisy_room(ps_decoder_t* ps) {
  cmd_ln_t* config = ps_get_config(ps);
  cmd_ln_set_float_r(config, "-beam", noisy_room_beam);
  cmd_ln_set_float_r(config, "-pbeam", noisy_room_beam);
  cmd_ln_set_float_r(config, "-wip", noisy_room_word_insertion);
}

Decoder new_decoder(const std::filesystem::path& acoustic, const Listening& listening = {}) {
  silence_library_log();
  // The library opens the model's files through narrow strings.
  const auto hmm = shell::narrow_path(acoustic);
  if (!hmm) return nullptr;
  const std::string pause = std::to_string(listening.pause_frames);
  cmd_ln_t* config =
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm->c_str(), "-vad_postspeech", pause.c_str(),
                  "-wip", listening.word_insertion, "-wbeam", listening.word_exit_beam, nullptr);
  if (!config) return nullptr;
  Decoder decoder(ps_init(config));
  cmd_ln_free_r(config);  // the decoder keeps its own reference
  return decoder;
}

// A grammar with no word the model can say: it listens and never names one,
// as a grammar of only "[unk]" would.
class DeafRecogniser final : public Recogniser {
 public:
  Recognition recognise(std::span<const std::int16_t>) override { return {}; }
};

// word_loop: any sequence of the script's words, set once; while the room is
// noisy, the window in reading order instead (with a way off the script), which
// noise cannot break up into stray words. window_order: the aligner's window in
// reading order, set again before each utterance.
enum class GrammarShape : std::uint8_t { word_loop, window_order };

// A script token's text -> the word said for it: several written forms
// ("está", "esta") share one token text; the first one stands for it.
std::unordered_map<std::string, std::string> said_as(const std::vector<std::string>& words) {
  std::unordered_map<std::string, std::string> out;
  for (const auto& word : words) out.try_emplace(match_form(word), word);
  return out;
}

class SphinxModel final : public Model {
 public:
  SphinxModel(std::filesystem::path acoustic, Pronouncer pronounce, GrammarShape shape)
      : acoustic_(std::move(acoustic)), pronounce_(std::move(pronounce)), shape_(shape) {}

  // Adding the words and building the grammar take time in proportion to the
  // square of the vocabulary (the library searches its lists on every add),
  // so both loops look at the stop flag.
  Result<std::unique_ptr<Recogniser>> new_recogniser(float sample_rate,
                                                     const Vocabulary& vocabulary,
                                                     const StopFlag& stop) const override {
    const bool in_window = shape_ == GrammarShape::window_order;
    Decoder decoder = new_decoder(acoustic_, in_window ? along_script : Listening{});
    if (!decoder) return Error{"could not start speech recogniser"};
    ps_decoder_t* ps = decoder.get();
    // A word with no pronunciation at all (nothing of it can be said) is left
    // out: the recogniser cannot say it, and the aligner skips its tokens.
    std::vector<std::string> words;
    for (const auto& word : vocabulary.words()) {
      if (stop.load(std::memory_order_relaxed)) return Error{build_stopped};
      if (add_word(ps, word, vocabulary.is_acronym(word))) words.push_back(word);
    }
    if (words.empty()) return std::unique_ptr<Recogniser>(std::make_unique<DeafRecogniser>());
    std::optional<WindowGrammar> window;
    if (in_window) {
      window.emplace(said_as(words));
    } else {
      const Fsg fsg = word_loop_grammar(ps_get_logmath(ps), words, stop);
      if (!fsg || ps_set_fsg(ps, "script", fsg.get()) != 0 || ps_set_search(ps, "script") != 0) {
        return Error{stop.load() ? build_stopped : "could not start speech recogniser"};
      }
      window.emplace(said_as(words), add_garbage_words(ps));
      set_up_for_noisy_room(ps);
    }
    auto recogniser =
        std::make_unique<SphinxRecogniser>(std::move(decoder), sample_rate, std::move(window),
                                           in_window ? WindowUse::always : WindowUse::in_noise);
    if (!recogniser->ok()) return Error{"could not start speech recogniser"};
    return std::unique_ptr<Recogniser>(std::move(recogniser));
  }

 private:
  // The phones the acoustic model knows, as garbage words.
  static std::vector<std::string> add_garbage_words(ps_decoder_t* ps) {
    std::vector<std::string> added;
    for (const char* phone : english_phones) {
      const std::string name = garbage_mark + std::string(phone);
      if (ps_add_word(ps, name.c_str(), phone, FALSE) >= 0) added.push_back(name);
    }
    return added;
  }

  bool add_word(ps_decoder_t* ps, const std::string& word, bool acronym) const {
    const auto pronunciations = pronounce_(word, acronym);
    for (std::size_t alt = 0; alt < pronunciations.size(); ++alt) {
      const std::string name = alt == 0 ? word : word + "(" + std::to_string(alt + 1) + ")";
      ps_add_word(ps, name.c_str(), pronunciations[alt].c_str(), FALSE);
    }
    return !pronunciations.empty();
  }

  std::filesystem::path acoustic_;
  Pronouncer pronounce_;
  GrammarShape shape_;
};

// A model folder's acoustic model, after a first load in a child process.
// PocketSphinx's loader crashes on some damaged files and calls exit() on
// others, so the first build runs in a child process; only a model that
// loaded there is loaded here. Checking the files ourselves would mean
// re-implementing every format the loader reads, and still miss what we did
// not foresee.
bool acoustic_model_loads(const std::filesystem::path& folder) {
  const auto acoustic = folder / "am";
  silence_library_log();  // once, here, not in a forked copy
  return is_sphinx_model(folder) &&
         loads_in_child({Provider::pocketsphinx, acoustic, {}}, model_load_limit) &&
         sphinx_decoder_builds(acoustic);
}

}  // namespace

bool sphinx_decoder_builds(const std::filesystem::path& acoustic) {
  return new_decoder(acoustic) != nullptr;
}

bool is_sphinx_model(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_regular_file(folder / "am" / "mdef", ec);
}

Result<std::shared_ptr<const Model>> load_sphinx_model(const std::filesystem::path& folder) {
  const auto dictionary_file = find_dictionary(folder);
  auto dictionary = dictionary_file ? read_dictionary(*dictionary_file) : std::nullopt;
  if (!dictionary || !acoustic_model_loads(folder))
    return Error{"could not load speech model " + folder.string()};
  return std::shared_ptr<const Model>(std::make_shared<SphinxModel>(
      folder / "am", english_pronouncer(std::move(*dictionary)), GrammarShape::word_loop));
}

Result<std::shared_ptr<const Model>> load_spanish_on_sphinx(
    const std::filesystem::path& english_folder) {
  if (!acoustic_model_loads(english_folder))
    return Error{"could not load speech model " + english_folder.string()};
  return std::shared_ptr<const Model>(std::make_shared<SphinxModel>(
      english_folder / "am", spanish_pronouncer(), GrammarShape::window_order));
}

}  // namespace voice
