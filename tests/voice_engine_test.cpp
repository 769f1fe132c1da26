// The speech engine binding: grammar text, result parsing, the real Vosk
// library, model folders and their errors, and PocketSphinx on real speech.
#include <gtest/gtest.h>
#include <pocketsphinx.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "voice/engine.h"
#include "voice/engine_vosk.h"
#include "voice/in_child.h"
#include "voice/sphinx_grammar.h"
#include "voice/wav.h"
#include "voice_data/support.h"

namespace voice {
namespace {

namespace fs = std::filesystem;
using voice_test::ScratchDir;

TEST(Grammar, IsCompactJsonEndingInUnknownMarker) {
  const struct {
    std::vector<std::string> words;
    std::string json;
  } cases[] = {
      {{"hello", "world"}, R"(["hello","world","[unk]"])"},
      {{"don't", "está"}, R"(["don't","está","[unk]"])"},  // apostrophe and accents as they are
      {{"say \"hi\"\\"}, R"(["say \"hi\"\\","[unk]"])"},
      {{}, R"(["[unk]"])"},
  };
  for (const auto& c : cases) {
    Vocabulary vocabulary;
    for (const auto& w : c.words) vocabulary.add(w);
    std::vector<std::string> grammar = vocabulary.words();
    grammar.emplace_back(unknown_word);
    EXPECT_EQ(grammar_json(grammar), c.json);
  }
}

TEST(Grammar, InvalidUtf8IsReplacedNotThrown) {
  EXPECT_EQ(grammar_json({"a\xff"}), "[\"a\xEF\xBF\xBD\"]");
}

TEST(ResultMember, TakesTheStringMemberOrNothing) {
  const struct {
    const char* json;
    const char* member;
    std::string text;
  } cases[] = {
      {R"({"text": "hello world"})", "text", "hello world"},
      {R"({"partial": "hel"})", "partial", "hel"},
      {R"({"partial": "hel"})", "text", ""},
      {R"({"text": 5})", "text", ""},
      {"not json", "text", ""},
      {R"(["text"])", "text", ""},
      {nullptr, "text", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(result_member(c.json, c.member), c.text) << (c.json ? c.json : "null");
}

// A resource folder of the test's own making: the real library and English
// model linked in as asked.
struct Resources {
  ScratchDir dir;
  explicit Resources(bool vosk, bool english) {
    fs::create_directories(dir.path() / "models");
    if (vosk) voice_test::link_folder(voice_test::resources() / "vosk", dir.path() / "vosk");
    if (english)
      voice_test::link_folder(voice_test::resources() / "models/en", dir.path() / "models/en");
  }
  fs::path models() const { return dir.path() / "models"; }
};

#ifdef _WIN32
// The C++ runtime that comes with Vosk's DLLs.
const fs::path not_vosk_library = voice_test::resources() / "vosk/libstdc++-6.dll";
#else
const fs::path not_vosk_library = "libz.so.1";
#endif

TEST(VoskLibrary, RealLibraryResolvesAllEightFunctions) {
  auto library = VoskLibrary::load(vosk_library_file(voice_test::resources()));
  ASSERT_TRUE(library.ok()) << library.error();
  const auto& f = library.value()->functions();
  EXPECT_TRUE(f.set_log_level && f.model_new && f.model_free && f.recognizer_new_grm &&
              f.recognizer_accept_waveform_s && f.recognizer_result &&
              f.recognizer_partial_result && f.recognizer_free);
}

TEST(VoskLibrary, LoadErrorsNameTheFileOrTheFunction) {
  ScratchDir dir;
  const auto missing = vosk_library_file(dir.path());
  auto absent = VoskLibrary::load(missing);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().rfind(missing.string() + ": ", 0), 0u) << absent.error();

  // A real shared library that is not Vosk lacks the first entry point.
  auto not_vosk = VoskLibrary::load(not_vosk_library);
  ASSERT_FALSE(not_vosk.ok());
  EXPECT_EQ(not_vosk.error().rfind("vosk_set_log_level: ", 0), 0u) << not_vosk.error();
}

TEST(Engine, VoskFolderWithoutAModelCannotBeLoaded) {
  Resources res(/*vosk=*/true, /*english=*/false);
  fs::create_directories(res.models() / "es/am");
  Engine engine(res.dir.path());
  auto model = engine.model_for(Language::es);
  ASSERT_FALSE(model.ok());
  EXPECT_EQ(model.error(), "could not load speech model " + (res.models() / "es").string());
}

TEST(Engine, AvailabilityNeedsOneUsableLanguage) {
  const struct {
    bool vosk, english, spanish_vosk_folder;
    std::optional<std::string> answer;  // nullopt: available
  } cases[] = {
      {true, true, false, std::nullopt},   // English alone is enough
      {false, true, false, std::nullopt},  // and needs no Vosk library
      {true, false, false, "speech model 'en' is missing"},
      {true, false, true, std::nullopt},  // a Vosk folder with the library loaded
  };
  for (const auto& c : cases) {
    Resources res(c.vosk, c.english);
    if (c.spanish_vosk_folder) fs::create_directories(res.models() / "es/am");
    Engine engine(res.dir.path());
    EXPECT_EQ(engine.models_available(), c.answer);
  }
}

TEST(Engine, VoskFolderWithoutLibraryGivesTheLoadError) {
  Resources res(/*vosk=*/false, /*english=*/false);
  fs::create_directories(res.models() / "es/am");
  Engine engine(res.dir.path());
  const auto answer = engine.models_available();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->rfind(vosk_library_file(res.dir.path()).string() + ": ", 0), 0u) << *answer;
  auto model = engine.model_for(Language::es);
  ASSERT_FALSE(model.ok());
  EXPECT_EQ(model.error(), *answer);
}

TEST(Engine, MissingLanguageAndCachedModel) {
  // Spanish falls back on the English model, so it is missing only without one.
  Resources bare(/*vosk=*/true, /*english=*/false);
  auto spanish = Engine(bare.dir.path()).model_for(Language::es);
  ASSERT_FALSE(spanish.ok());
  EXPECT_EQ(spanish.error(), "speech model 'es' is missing");

  Resources res(/*vosk=*/true, /*english=*/true);
  Engine engine(res.dir.path());
  auto first = engine.model_for(Language::en);
  ASSERT_TRUE(first.ok()) << first.error();
  auto second = engine.model_for(Language::en);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.value().get(), second.value().get());  // loaded once, then reused
}

// Spanish needs no download: without a model folder of its own it is heard
// through the English PocketSphinx model; a Spanish model the user adds wins.
TEST(Engine, SpanishIsHeardThroughTheEnglishModelUnlessItHasItsOwn) {
  const struct {
    const char* name;
    bool built_in_english;
    bool user_english_not_sphinx;  // the user's English is another provider's model
    bool spanish_vosk_folder;
    bool loads;
  } cases[] = {
      {"built-in English only", true, false, false, true},
      {"the user's English is not PocketSphinx", true, true, false, true},
      {"a Spanish model of its own", true, false, true, false},  // tried, and it is empty
      {"no English model", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Resources res(/*vosk=*/true, c.built_in_english);
    ScratchDir user;
    if (c.user_english_not_sphinx) fs::create_directories(user.path() / "models/en/am");
    if (c.spanish_vosk_folder) fs::create_directories(user.path() / "models/es/am");
    Engine engine(res.dir.path(), user.path());
    auto spanish = engine.model_for(Language::es);
    EXPECT_EQ(spanish.ok(), c.loads) << (spanish.ok() ? "" : spanish.error());
    if (c.spanish_vosk_folder) {
      EXPECT_EQ(spanish.error(),
                "could not load speech model " + (user.path() / "models" / "es").string());
    }
  }
}

TEST(Engine, TheUsersOwnModelsComeFirst) {
  const struct {
    bool built_in_english, user_english, user_spanish;
    const char* english_from;  // "user" or "built-in"
    bool spanish_in_user_folder;
  } cases[] = {
      {true, false, false, "built-in", false},
      {true, true, false, "user", false},  // the user's copy wins over the shipped one
      {false, true, true, "user", true},   // added without touching the program's folder
  };
  for (const auto& c : cases) {
    Resources res(/*vosk=*/true, c.built_in_english);
    ScratchDir user;
    fs::create_directories(user.path() / "models");
    if (c.user_english)
      voice_test::link_folder(voice_test::resources() / "models/en", user.path() / "models/en");
    if (c.user_spanish) fs::create_directories(user.path() / "models/es/am");
    Engine engine(res.dir.path(), user.path());
    const fs::path user_en = user.path() / "models/en", built_in_en = res.models() / "en";
    EXPECT_EQ(engine.model_folder(Language::en),
              std::string(c.english_from) == "user" ? user_en : built_in_en);
    EXPECT_EQ(engine.model_folder(Language::es) == user.path() / "models/es",
              c.spanish_in_user_folder);
    EXPECT_EQ(engine.models_available(), std::nullopt);
    auto english = engine.model_for(Language::en);
    EXPECT_TRUE(english.ok()) << english.error();
  }
}

TEST(Engine, AMissingModelNamesTheUsersFolderForIt) {
  Resources res(/*vosk=*/true, /*english=*/false);
  ScratchDir user;  // no models/ yet: a first start
  Engine engine(res.dir.path(), user.path());
  const std::string where = (user.path() / "models" / "es").string();
  auto spanish = engine.model_for(Language::es);
  ASSERT_FALSE(spanish.ok());
  EXPECT_EQ(spanish.error(), "speech model 'es' is missing; put the model's files in " + where);
  EXPECT_EQ(engine.models_available(), "speech model 'en' is missing; put the model's files in " +
                                           (user.path() / "models" / "en").string());
}

TEST(Engine, SphinxFolderWithoutDictionaryCannotBeLoaded) {
  Resources res(/*vosk=*/false, /*english=*/false);
  fs::create_directories(res.models() / "en");
  voice_test::link_folder(voice_test::resources() / "models/en/am", res.models() / "en/am");
  Engine engine(res.dir.path());
  auto model = engine.model_for(Language::en);
  ASSERT_FALSE(model.ok());
  EXPECT_EQ(model.error(), "could not load speech model " + (res.models() / "en").string());
}

// PocketSphinx's loader crashes on a cut mdef and calls exit() on cut
// transition matrices: a model is first loaded in a child process, so a
// damaged one is a failure text and this program goes on. A whole model
// still loads and listens, also from a folder whose name has spaces and
// letters outside ASCII (on Windows: the child's command line, and the short
// path the library's narrow strings are given).
TEST(Engine, ADamagedModelIsAFailureTextAndTheProgramGoesOn) {
  voice_test::ScratchDir dir;
  for (const std::string damaged : {"mdef", "transition_matrices", "means"}) {
    const auto resources = dir.path() / damaged;
    voice_test::damaged_model(resources, damaged);
    auto model = Engine(resources).model_for(Language::en);
    ASSERT_FALSE(model.ok()) << damaged;
    EXPECT_EQ(model.error(),
              "could not load speech model " + (resources / "models" / "en").string())
        << damaged;
  }
  const auto resources = dir.path() / fs::path(u8"modèle de voz ü");
  fs::create_directories(resources / "models");
  voice_test::link_folder(voice_test::resources() / "models/en", resources / "models" / "en");
  auto model = Engine(resources).model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  Vocabulary vocabulary;
  vocabulary.add("hello");
  auto recogniser = Engine::new_recogniser(*model.value(), 16000.0f, vocabulary);
  EXPECT_TRUE(recogniser.ok()) << recogniser.error();
}

// Feeds a WAV file in 50 ms chunks at its own rate; the final texts joined.
// Every chunk's result, 50 ms chunks, then a second of silence.
std::vector<Recognition> recognise_chunks(Recogniser& recogniser, const Wav& wav) {
  std::vector<Recognition> results;
  const std::size_t chunk = wav.rate / 20;
  for (std::size_t at = 0; at < wav.samples.size(); at += chunk) {
    const std::size_t n = std::min(chunk, wav.samples.size() - at);
    results.push_back(Engine::recognise(recogniser, std::span(wav.samples).subspan(at, n)));
  }
  const std::vector<std::int16_t> silence(wav.rate, 0);  // a pause ends the last utterance
  for (std::size_t at = 0; at < silence.size(); at += chunk) {
    // A rate that 20 does not divide (eSpeak's 22,050 Hz) leaves a short last chunk.
    results.push_back(Engine::recognise(
        recogniser, std::span(silence).subspan(at, std::min(chunk, silence.size() - at))));
  }
  return results;
}

std::string recognise_file(Recogniser& recogniser, const Wav& wav) {
  std::string heard;
  for (const auto& r : recognise_chunks(recogniser, wav)) {
    if (r.final && !r.text.empty()) heard += (heard.empty() ? "" : " ") + r.text;
  }
  return heard;
}

// Real speech: Festival reads a sentence at 32 kHz; the provider resamples it.
TEST(SphinxProviderSlow, RecognisesSynthesisedSpeechWithTheScriptGrammar) {
  ScratchDir dir;
  const std::string text = "The quick brown fox jumps over the lazy dog near the river bank";
  ASSERT_FALSE(voice_test::say(text, dir.path() / "r.wav").empty());
  auto wav = read_wav(dir.path() / "r.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();
  ASSERT_NE(wav.value().rate, 16000u);

  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  Vocabulary vocabulary;
  for (const char* w :
       {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "near", "river", "bank",
        "elephant", "zzqx"}) {  // a word outside the dictionary: letter-to-sound says it
    vocabulary.add(w);
  }
  auto recogniser =
      Engine::new_recogniser(*model.value(), static_cast<float>(wav.value().rate), vocabulary);
  ASSERT_TRUE(recogniser.ok()) << recogniser.error();
  EXPECT_EQ(recognise_file(*recogniser.value(), wav.value()),
            "the quick brown fox jumps over the lazy dog near the river bank");
}

// Spanish speech (eSpeak NG, 22 kHz) through the English acoustic model: the
// script's words pronounced by spelling rules, heard in the script's order
// from the place the reader is expected at. Told no place, it hears nothing.
TEST(SphinxProviderSlow, RecognisesSpanishSpeechThroughTheEnglishModel) {
  ScratchDir dir;
  const std::string text = "El agua del río subió veinticinco centímetros en una sola noche";
  ASSERT_FALSE(voice_test::say(text, dir.path() / "r.wav", voice_test::Voice::spanish).empty());
  auto wav = read_wav(dir.path() / "r.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();

  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::es);
  ASSERT_TRUE(model.ok()) << model.error();
  std::vector<ScriptWord> script = {{"Hoy", Language::es, true}, {"llueve.", Language::es, false}};
  std::istringstream in(text);
  for (std::string w; in >> w;) script.push_back({w, Language::es, w == "El"});
  const auto tokens = build_tokens(script);
  const auto new_recogniser = [&] {
    return Engine::new_recogniser(*model.value(), static_cast<float>(wav.value().rate),
                                  build_vocabulary(script).at(Language::es));
  };

  auto told = new_recogniser();
  ASSERT_TRUE(told.ok()) << told.error();
  told.value()->expect({tokens.tokens, 2});  // "el", after the first sentence
  // Short words ("el", "del", "en") may be stepped over; nothing is heard
  // out of order, and the long ones are all there.
  std::istringstream heard(recognise_file(*told.value(), wav.value()));
  std::vector<std::string> in_order;
  std::size_t at = 2;  // the script's words after the first sentence, in vocabulary form
  for (std::string w; heard >> w;) {
    while (at < script.size() && vocabulary_form(script[at].text) != w) ++at;
    ASSERT_LT(at, script.size()) << "'" << w << "' heard out of order";
    in_order.push_back(w);
    ++at;
  }
  EXPECT_GE(in_order.size(), 8u);
  for (const char* long_word : {"agua", "río", "subió", "veinticinco", "centímetros", "noche"}) {
    EXPECT_NE(std::find(in_order.begin(), in_order.end(), long_word), in_order.end()) << long_word;
  }

  auto untold = new_recogniser();
  ASSERT_TRUE(untold.ok()) << untold.error();
  EXPECT_EQ(recognise_file(*untold.value(), wav.value()), "");
}

// What a Spanish recogniser for `script` (sentences start at "Hoy" and "El"),
// expecting the reader at its start, makes of `spoken` read aloud; nothing,
// with the failure recorded, when the reading or the recogniser cannot be had.
std::vector<Recognition> spanish_reading_heard(const std::string& script_text,
                                               const std::string& spoken) {
  ScratchDir dir;
  if (voice_test::say(spoken, dir.path() / "r.wav", voice_test::Voice::spanish).empty()) {
    ADD_FAILURE() << "no Spanish reading of: " << spoken;
    return {};
  }
  auto wav = read_wav(dir.path() / "r.wav");
  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::es);
  if (!wav.ok() || !model.ok()) {
    ADD_FAILURE() << (wav.ok() ? model.error() : wav.error());
    return {};
  }
  std::vector<ScriptWord> script;
  std::istringstream in(script_text);
  for (std::string w; in >> w;) script.push_back({w, Language::es, w == "Hoy" || w == "El"});
  const auto tokens = build_tokens(script);
  auto recogniser = Engine::new_recogniser(*model.value(), static_cast<float>(wav.value().rate),
                                           build_vocabulary(script).at(Language::es));
  if (!recogniser.ok()) {
    ADD_FAILURE() << recogniser.error();
    return {};
  }
  recogniser.value()->expect({tokens.tokens, 0});
  return recognise_chunks(*recogniser.value(), wav.value());
}

// The reader is expected at the start of a sentence but reads the next one:
// before the first words are heard, partial paths entered that far ahead are
// held back (early ones jump about the script), while the utterance's final
// hypothesis still names what was read.
TEST(SphinxProviderSlow, SpanishPartialsEnteredFarAheadWaitForTheFirstWords) {
  const std::string text = "El agua del río subió veinticinco centímetros en una sola noche";
  // No word of the first sentence is said in the second.
  const auto results = spanish_reading_heard("Hoy llueve mucho sobre los campos. " + text, text);
  ASSERT_FALSE(results.empty());
  const auto first_words = std::find_if(results.begin(), results.end(), [](const Recognition& r) {
    return r.final && !r.text.empty();
  });
  ASSERT_NE(first_words, results.end());
  EXPECT_NE(first_words->text.find("veinticinco"), std::string::npos) << first_words->text;
  for (auto r = results.begin(); r != first_words; ++r) EXPECT_EQ(r->text, "");
}

// Whether a partial result naming `word` came before the utterance's first final one.
bool partial_names_before_final(const std::vector<Recognition>& results, std::string_view word) {
  const auto first_final = std::ranges::find_if(results, &Recognition::final);
  return std::any_of(results.begin(), first_final,
                     [&](const Recognition& r) { return r.text.find(word) != std::string::npos; });
}

// The decoder misses the reader's first words: once the reader has spoken long
// enough to have said the words a partial path steps over and the ones it
// names, the path is followed before the utterance ends.
TEST(SphinxProviderSlow, SpanishPartialsAheadAreFollowedOnceTheSkippedWordsHadTime) {
  const std::string text = "El agua del río subió veinticinco centímetros en una sola noche";
  // Numbers stand for the script's first words the decoder does not hear.
  const auto results =
      spanish_reading_heard("Hoy llueve mucho. " + text, "uno dos tres cuatro cinco " + text);
  ASSERT_FALSE(results.empty());
  EXPECT_TRUE(partial_names_before_final(results, "agua"))
      << "no partial path was followed before the utterance ended";
}

// The words of an English script; a capitalised word starts a sentence.
std::vector<ScriptWord> english_script(const std::string& text) {
  std::vector<ScriptWord> script;
  std::istringstream in(text);
  for (std::string w; in >> w;)
    script.push_back({w, Language::en, std::isupper(static_cast<unsigned char>(w[0])) != 0});
  return script;
}

// A recogniser for the English `script` (its `tokens`) at `rate`, told that the
// reader is at token `next` in a noisy room.
Result<std::unique_ptr<Recogniser>> noisy_english_recogniser(const Model& model, unsigned rate,
                                                             const std::vector<ScriptWord>& script,
                                                             const TokenList& tokens,
                                                             std::size_t next = 0) {
  auto recogniser = Engine::new_recogniser(model, static_cast<float>(rate),
                                           build_vocabulary(script).at(Language::en));
  if (recogniser.ok()) recogniser.value()->expect({tokens.tokens, next, true});
  return recogniser;
}

// In a noisy room English listens along the window too, and there noise and
// words of the reader's own are forced onto the next script words all along:
// after the first words, short partial paths (one or two words) entered far
// ahead are still held back, while the final hypothesis names what was read.
TEST(SphinxProviderSlow, EnglishInANoisyRoomHoldsPartialsEnteredFarAhead) {
  ScratchDir dir;
  const std::string first = "Spring is here at last";
  const std::string skipped_to = "Keep an eye on the weather";
  ASSERT_FALSE(voice_test::say(first, dir.path() / "a.wav").empty());
  ASSERT_FALSE(voice_test::say(skipped_to, dir.path() / "b.wav").empty());
  auto first_wav = read_wav(dir.path() / "a.wav");
  auto skipped_wav = read_wav(dir.path() / "b.wav");
  ASSERT_TRUE(first_wav.ok()) << first_wav.error();
  ASSERT_TRUE(skipped_wav.ok()) << skipped_wav.error();

  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  const auto script =
      english_script(first + ". The soil must be turned and fed. " + skipped_to + ".");
  const auto tokens = build_tokens(script);
  auto recogniser =
      noisy_english_recogniser(*model.value(), first_wav.value().rate, script, tokens);
  ASSERT_TRUE(recogniser.ok()) << recogniser.error();

  ASSERT_NE(recognise_file(*recogniser.value(), first_wav.value()).find("spring"),
            std::string::npos);
  const auto results = recognise_chunks(*recogniser.value(), skipped_wav.value());
  std::string heard;
  for (const auto& r : results) {
    if (r.final)
      heard += r.text;
    else
      EXPECT_TRUE(r.text.empty() || std::ranges::count(r.text, ' ') >= 2)
          << "a short partial entered far ahead: " << r.text;
  }
  EXPECT_NE(heard.find("weather"), std::string::npos) << heard;
}

// In a noisy room, before the first words are heard, a path of three words or
// more entered far ahead is followed once the reader has spoken long enough to
// have said the words it steps over and the ones it names (here the reader
// starts with words of their own and reads on from the third sentence).
TEST(SphinxProviderSlow, EnglishInANoisyRoomFollowsALongPathAheadOnceTheSkippedWordsHadTime) {
  ScratchDir dir;
  const std::string spoken =
      "one two three four five six seven eight nine ten keep an eye on the weather because a "
      "late frost can undo weeks of work";
  ASSERT_FALSE(voice_test::say(spoken, dir.path() / "r.wav").empty());
  auto wav = read_wav(dir.path() / "r.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();
  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  const auto script = english_script(
      "Spring is here at last. The soil must be turned and fed. Keep an eye on the weather, "
      "because a late frost can undo weeks of work.");
  const auto tokens = build_tokens(script);
  auto recogniser = noisy_english_recogniser(*model.value(), wav.value().rate, script, tokens);
  ASSERT_TRUE(recogniser.ok()) << recogniser.error();
  const auto results = recognise_chunks(*recogniser.value(), wav.value());
  EXPECT_TRUE(partial_names_before_final(results, "weather"))
      << "no partial path was followed before the utterance ended";
}

// Other talkers at once, played backwards so no real word is in them, at equal
// power: the babble of a room full of people.
std::vector<double> babble(const std::vector<Wav>& talkers, std::size_t count) {
  std::vector<double> out(count, 0.0);
  for (const auto& talker : talkers) {
    const auto& v = talker.samples;
    double power = 0;
    for (const auto x : v) power += static_cast<double>(x) * x;
    const double scale = 1.0 / std::sqrt(power / static_cast<double>(v.size()));
    for (std::size_t i = 0; i < count; ++i) out[i] += v[v.size() - 1 - i % v.size()] * scale;
  }
  return out;
}

// `speech` with `noise` at `snr_db` below it over the whole recording.
Wav mixed(const Wav& speech, const std::vector<double>& noise, double snr_db) {
  double speech_power = 0, noise_power = 0;
  for (const auto x : speech.samples) speech_power += static_cast<double>(x) * x;
  for (const auto x : noise) noise_power += x * x;
  const double gain = std::sqrt(speech_power / (noise_power * std::pow(10.0, snr_db / 10.0)));
  Wav out = speech;
  for (std::size_t i = 0; i < out.samples.size(); ++i) {
    out.samples[i] = static_cast<std::int16_t>(
        std::clamp(std::lround(speech.samples[i] + noise[i] * gain), -32768L, 32767L));
  }
  return out;
}

// The readings of three other talkers for babble(), in `dir`; none when one
// cannot be had (the failure is recorded).
std::vector<Wav> babble_talkers(const fs::path& dir) {
  const std::vector<std::string> others = {
      "I told him the train would be late again, but he never listens to me about these things",
      "Could you pass me the menu? I think I will have the soup today, and maybe a coffee",
      "The children spent the whole afternoon building a castle out of boxes in the living room"};
  std::vector<Wav> talkers;
  for (std::size_t k = 0; k < others.size(); ++k) {
    const auto file = dir / ("t" + std::to_string(k) + ".wav");
    if (voice_test::say(others[k], file).empty()) {
      ADD_FAILURE() << "no reading of: " << others[k];
      return {};
    }
    auto talker = read_wav(file);
    if (!talker.ok()) {
      ADD_FAILURE() << talker.error();
      return {};
    }
    talkers.push_back(std::move(talker.value()));
  }
  return talkers;
}

// In a noisy room the window grammar's search keeps a path through words the
// model hears poorly: a reading's first sentence through the babble of a room
// full of people is still heard, down to 5 dB (narrower beams lose it there).
TEST(SphinxProviderSlow, EnglishInANoisyRoomHearsASentenceThroughBabble) {
  ScratchDir dir;
  const std::string first = "The river has shaped this valley for more than ten thousand years";
  ASSERT_FALSE(voice_test::say(first, dir.path() / "r.wav").empty());
  auto wav = read_wav(dir.path() / "r.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();
  const auto talkers = babble_talkers(dir.path());
  ASSERT_FALSE(talkers.empty());
  const auto noise = babble(talkers, wav.value().samples.size());
  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  const auto script = english_script(
      first + ". In nineteen eighty four the water rose higher than anyone could remember.");
  const auto tokens = build_tokens(script);
  for (const double snr_db : {10.0, 5.0}) {
    auto recogniser = noisy_english_recogniser(*model.value(), wav.value().rate, script, tokens);
    ASSERT_TRUE(recogniser.ok()) << recogniser.error();
    const auto heard = recognise_file(*recogniser.value(), mixed(wav.value(), noise, snr_db));
    for (const char* word : {"river", "valley", "thousand", "years"}) {
      EXPECT_NE(heard.find(word), std::string::npos) << snr_db << " dB: " << heard;
    }
  }
}

// A run's first utterance in a noisy room is heard with the model's cepstral
// mean, far from the room's: in babble the decoder first names only "brown"
// of the fox sentence and drops its first words. Once the reader's place has
// not moved for 1.2 s of speech, the utterance starts again with the mean
// moved and hears its audio once more: the opening is named while the reader
// is still on it, and the utterance goes on to its end as before.
TEST(SphinxProviderSlow, EnglishInANoisyRoomHearsAMissedOpeningAgain) {
  ScratchDir dir;
  const std::string text = "The quick brown fox jumps over the lazy dog near the river bank";
  ASSERT_FALSE(voice_test::say(text, dir.path() / "r.wav").empty());
  auto wav = read_wav(dir.path() / "r.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();
  const auto talkers = babble_talkers(dir.path());
  ASSERT_FALSE(talkers.empty());
  const Wav noisy = mixed(wav.value(), babble(talkers, wav.value().samples.size()), 15.0);
  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  const auto script = english_script(text + ". In nineteen eighty four the water rose higher.");
  const auto tokens = build_tokens(script);
  auto recogniser = noisy_english_recogniser(*model.value(), noisy.rate, script, tokens);
  ASSERT_TRUE(recogniser.ok()) << recogniser.error();

  const auto results = recognise_chunks(*recogniser.value(), noisy);
  const std::size_t two_seconds = 40;  // chunks of 50 ms
  ASSERT_GT(results.size(), two_seconds);
  EXPECT_TRUE(std::any_of(results.begin(), results.begin() + two_seconds, [](const auto& r) {
    return r.text.find("the quick brown") != std::string::npos;
  })) << "the opening was not heard again while the reader was on it";
  std::string heard;
  for (const auto& r : results)
    if (r.final) heard += r.text + " ";
  for (const char* word : {"quick", "fox", "river"})
    EXPECT_NE(heard.find(word), std::string::npos) << heard;
}

// The fox sentence eight times over, run together: over 16 s of speech without a pause.
std::string fox_run() {
  std::string text;
  for (int i = 0; i < 8; ++i) text += "the quick brown fox jumps over the lazy dog and ";
  return text;
}

// In a noisy room the voice detector hears no pause, so an utterance along
// the window runs on; once the reader's place has moved past the last word its
// grammar listens for (20 tokens on), it ends with the next chunk so the next
// one listens where the reader is. A smaller move leaves it running.
TEST(SphinxProviderSlow, EnglishInANoisyRoomEndsAnUtteranceTheReaderHasOutrun) {
  ScratchDir dir;
  const std::string text = fox_run();
  ASSERT_FALSE(voice_test::say(text, dir.path() / "long.wav").empty());
  auto wav = read_wav(dir.path() / "long.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();
  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  const auto script = english_script(text);
  const auto tokens = build_tokens(script);
  ASSERT_GT(tokens.tokens.size(), 30u);

  struct Case {
    std::size_t moved_to;
    bool ends;
  };
  for (const Case c : {Case{10, false}, Case{21, true}}) {
    auto recogniser = noisy_english_recogniser(*model.value(), wav.value().rate, script, tokens);
    ASSERT_TRUE(recogniser.ok()) << recogniser.error();
    const std::size_t chunk = wav.value().rate / 20;
    const auto samples = std::span(wav.value().samples);
    std::size_t at = 0;
    for (; at < 2 * wav.value().rate; at += chunk) {  // two seconds into the reading
      ASSERT_FALSE(Engine::recognise(*recogniser.value(), samples.subspan(at, chunk)).final)
          << "the utterance ended before the reader moved";
    }
    recogniser.value()->expect({tokens.tokens, c.moved_to, true});
    EXPECT_EQ(Engine::recognise(*recogniser.value(), samples.subspan(at, chunk)).final, c.ends)
        << "reader moved to token " << c.moved_to;
  }
}

// Results stay short: continuous speech is cut into utterances of at most 15 s.
TEST(SphinxProviderSlow, LongSpeechWithoutPauseEndsAnUtteranceAfterFifteenSeconds) {
  ScratchDir dir;
  const std::string text = fox_run();
  ASSERT_FALSE(voice_test::say(text, dir.path() / "long.wav").empty());
  auto wav = read_wav(dir.path() / "long.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();
  ASSERT_GT(wav.value().samples.size(), 16u * wav.value().rate);

  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  Vocabulary vocabulary;
  for (const char* w : {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and"})
    vocabulary.add(w);
  auto recogniser =
      Engine::new_recogniser(*model.value(), static_cast<float>(wav.value().rate), vocabulary);
  ASSERT_TRUE(recogniser.ok()) << recogniser.error();
  const std::size_t chunk = wav.value().rate / 20;
  std::optional<std::size_t> first_final_ms;
  for (std::size_t at = 0; at + chunk <= wav.value().samples.size() && !first_final_ms;
       at += chunk) {
    if (Engine::recognise(*recogniser.value(), std::span(wav.value().samples).subspan(at, chunk))
            .final) {
      first_final_ms = (at + chunk) * 1000 / wav.value().rate;
    }
  }
  ASSERT_TRUE(first_final_ms);
  EXPECT_GE(*first_final_ms, 14000u) << "the reading paused before 15 s";
  EXPECT_LE(*first_final_ms, 16000u);
}

// A partial path's last word against the reading order of the grammar in
// use: the next word or one over one or two words goes on from the word
// before it; a word further on, or back, has jumped.
TEST(SphinxGrammar, TellsALastWordThatJumpsOutOfReadingOrder) {
  const auto model = voice_test::resources() / "models" / "en";
  const std::string hmm = (model / "am").string();
  const std::string dict = (model / "cmudict-en-us.dict").string();
  cmd_ln_t* config =
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), nullptr);
  ASSERT_NE(config, nullptr);
  const std::unique_ptr<ps_decoder_t, decltype(&ps_free)> ps(ps_init(config), &ps_free);
  cmd_ln_free_r(config);
  ASSERT_NE(ps, nullptr);
  std::vector<ScriptWord> script;
  std::unordered_map<std::string, std::string> said_as;
  std::istringstream in("Keep an eye on the weather because a late frost");
  for (std::string w; in >> w;) script.push_back({w, Language::en, w == "Keep"});
  const auto tokens = build_tokens(script);
  for (const auto& token : tokens.tokens) said_as.emplace(token.text, token.text);
  WindowGrammar grammar(said_as);
  grammar.expect({tokens.tokens, 0, true});
  ASSERT_TRUE(grammar.set_for_next_utterance(ps.get()));

  struct Case {
    const char* hypothesis;
    bool jumped;
  };
  for (const Case c :
       {Case{"", false}, Case{"keep", false}, Case{"keep an", false}, Case{"keep eye", false},
        Case{"an the", false}, Case{"keep an weather", true}, Case{"frost keep", true},
        Case{"eye zebra", true}}) {
    EXPECT_EQ(grammar.last_word_jumped(c.hypothesis), c.jumped) << c.hypothesis;
  }
}

// Like the one-word grammar "[unk]": it listens and never names a word.
TEST(SphinxProvider, VocabularyWithNoPronounceableWordHearsNothing) {
  Engine engine(voice_test::resources());
  auto model = engine.model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  Vocabulary vocabulary;
  // Longer than any word read aloud: not even letter-to-sound says it.
  vocabulary.add(std::string(100, 'z'));
  auto recogniser = Engine::new_recogniser(*model.value(), 48000.0f, vocabulary);
  ASSERT_TRUE(recogniser.ok()) << recogniser.error();
  std::vector<std::int16_t> noise(2400);
  for (std::size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<std::int16_t>((i * 7919) % 20000 - 10000);
  EXPECT_EQ(Engine::recognise(*recogniser.value(), noise).text, "");
}

}  // namespace
}  // namespace voice

// --- The child process that first loads a model -----------------------------

TEST(InChild, ALoadPastItsTimeIsEndedAndCountsAsFailed) {
  using namespace std::chrono_literals;
  const voice::ModelFiles english{
      voice::Provider::pocketsphinx, voice_test::resources() / "models/en/am", {}};
  EXPECT_TRUE(voice::loads_in_child(english, voice::model_load_limit));
  EXPECT_FALSE(voice::loads_in_child(english, 1ms));
}

#ifndef _WIN32

namespace {

int g_parent_handler_pipe = -1;

// Stands in for the crash reporter: tells the test through a pipe if it runs.
void parent_fatal_handler(int) {
  [[maybe_unused]] const auto written = ::write(g_parent_handler_pipe, "x", 1);
  _exit(9);
}

}  // namespace

// The child is a forked copy of this process, with its signal handlers.
TEST(InChild, AFaultInTheCopyNeverReachesTheProgramsFatalSignalHandlers) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  g_parent_handler_pipe = ends[1];
  struct sigaction action {};
  action.sa_handler = parent_fatal_handler;
  constexpr int fatal[] = {SIGSEGV, SIGBUS, SIGABRT};
  struct sigaction previous[std::size(fatal)]{};
  for (std::size_t i = 0; i < std::size(fatal); ++i) ::sigaction(fatal[i], &action, &previous[i]);

  voice_test::ScratchDir dir;
  voice_test::damaged_model(dir.path(), "mdef");  // the loader crashes on it
  EXPECT_FALSE(voice::loads_in_child(
      {voice::Provider::pocketsphinx, dir.path() / "models/en/am", {}}, voice::model_load_limit));

  for (std::size_t i = 0; i < std::size(fatal); ++i) ::sigaction(fatal[i], &previous[i], nullptr);
  ::close(ends[1]);
  char byte;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0) << "the program's own handler ran in the copy";
  ::close(ends[0]);
}
#endif
