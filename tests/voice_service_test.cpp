// The voice service: argument decoding, the worker with a scripted
// recogniser, the worker loop's endings, and whole runs on a virtual microphone.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <random>
#include <sstream>

#include "voice/service.h"
#include "voice_data/support.h"

namespace voice {
namespace {

using namespace std::chrono_literals;

struct Event {
  std::string name;
  ipc::Json payload;
};

class RecordingSink : public ipc::EventSink {
 public:
  void emit(std::string_view event, const ipc::Json& payload) override {
    {
      const std::lock_guard lock(mutex_);
      events_.push_back({std::string(event), payload});
    }
    changed_.notify_all();
  }
  std::vector<Event> events() {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Event> named(const std::string& name) {
    std::vector<Event> out;
    for (auto& e : events()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  // Waits until an event of that name has arrived (or the time is up).
  bool wait_for(const std::string& name, std::chrono::milliseconds limit) {
    return wait_for(name, limit, [](const ipc::Json&) { return true; });
  }
  // Waits until an event of that name whose payload passes `wanted` has arrived.
  bool wait_for(const std::string& name, std::chrono::milliseconds limit,
                const std::function<bool(const ipc::Json&)>& wanted) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      return std::any_of(events_.begin(), events_.end(),
                         [&](const Event& e) { return e.name == name && wanted(e.payload); });
    });
  }
  void clear() {
    const std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

struct Answer {
  bool ok = false;
  ipc::Json value;
};

Answer call(ipc::Router& router, const std::string& command, const ipc::Json& args) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  router.dispatch(command, args, ipc::Reply([promise](bool ok, ipc::Json value) {
                    promise->set_value({ok, std::move(value)});
                  }));
  if (future.wait_for(30s) != std::future_status::ready) return {false, "no answer within 30 s"};
  return future.get();
}

TEST(VoiceStartArgs, DecodingErrorsNameTheFieldAndTheProblem) {
  const struct {
    ipc::Json args;
    std::string error;
  } cases[] = {
      {ipc::Json::object(), "voice_start: argument 'args' is missing"},
      {{{"args", 5}}, "voice_start: argument 'args' must be a record, got number"},
      {{{"args", ipc::Json::object()}}, "voice_start: argument 'args.gate' is missing"},
      {{{"args", {{"gate", "loud"}}}},
       "voice_start: argument 'args.gate' must be a number, got text"},
      {{{"args", {{"gate", 0.01}, {"device", 3}}}},
       "voice_start: argument 'args.device' must be a text or null, got number"},
      {{{"args", {{"gate", 0.01}, {"words", "hello"}}}},
       "voice_start: argument 'args.words' must be a list, got text"},
      {{{"args", {{"gate", 0.01}, {"words", {{{"lang", "en"}}}}}}},
       "voice_start: argument 'args.words[0].text' is missing"},
      {{{"args",
         {{"gate", 0.01},
          {"words", {{{"text", "a"}, {"lang", "en"}}, {{"text", "b"}, {"lang", "fr"}}}}}}},
       "voice_start: argument 'args.words[1].lang' must be \"en\" or \"es\", got \"fr\""},
      {{{"args",
         {{"gate", 0.01}, {"words", {{{"text", "a"}, {"lang", "en"}, {"sentence_start", 1}}}}}}},
       "voice_start: argument 'args.words[0].sentence_start' must be a flag, got number"},
      {{{"args", {{"gate", 0.01}, {"words", {7}}}}},
       "voice_start: argument 'args.words[0]' must be a record, got number"},
      {{{"args", {{"gate", 0.01}, {"startWord", -1}}}},
       "voice_start: argument 'args.startWord' must not be negative"},
      {{{"args", {{"gate", 0.01}, {"startWord", 1.5}}}},
       "voice_start: argument 'args.startWord' must be a non-negative whole number"},
      {{{"args", {{"gate", 1e300}}}},
       "voice_start: argument 'args.gate' is out of range for a 32-bit number"},
      {{{"args", {{"gate", -3.5e38}}}},
       "voice_start: argument 'args.gate' is out of range for a 32-bit number"},
      {{{"args", {{"gate", 0.01}, {"noiseSuppression", "off"}}}},
       "voice_start: argument 'args.noiseSuppression' must be a flag, got text"},
  };
  RecordingSink sink;
  ipc::BlockingPool pool(1);
  Service service(sink, pool, voice_test::resources());
  ipc::Router router;
  service.register_commands(router);
  for (const auto& c : cases) {
    const auto answer = call(router, "voice_start", c.args);
    EXPECT_FALSE(answer.ok) << c.args.dump();
    EXPECT_EQ(answer.value, c.error) << c.args.dump();
  }
  EXPECT_EQ(call(router, "voice_seek", {{"word", -2}}).value,
            "voice_seek: argument 'word' must not be negative");
  EXPECT_EQ(call(router, "voice_set_gate", ipc::Json::object()).value,
            "voice_set_gate: argument 'gate' is missing");
  EXPECT_EQ(call(router, "voice_set_gate", {{"gate", 1e39}}).value,
            "voice_set_gate: argument 'gate' is out of range for a 32-bit number");
}

TEST(VoiceStartArgs, OptionalFieldsDefault) {
  const ipc::Json raw = {{"args", {{"gate", 0.25}, {"device", nullptr}}}};
  const auto decoded = decode_start_args(ipc::Args("voice_start", raw));
  EXPECT_FALSE(decoded.device);
  EXPECT_FLOAT_EQ(decoded.gate, 0.25f);
  EXPECT_TRUE(decoded.words.empty());
  EXPECT_EQ(decoded.start_word, 0u);
  EXPECT_TRUE(decoded.noise_suppression);  // on unless asked otherwise
  const ipc::Json off = {{"args", {{"gate", 0.25}, {"noiseSuppression", false}}}};
  EXPECT_FALSE(decode_start_args(ipc::Args("voice_start", off)).noise_suppression);
}

// Returns one scripted text per chunk, in order; then nothing.
class ScriptedRecogniser : public Recogniser {
 public:
  explicit ScriptedRecogniser(std::deque<Recognition> script) : script_(std::move(script)) {}
  Recognition recognise(std::span<const std::int16_t>) override {
    if (script_.empty()) return {};
    Recognition next = script_.front();
    script_.pop_front();
    return next;
  }

 private:
  std::deque<Recognition> script_;
};

AudioChunk chunk_at(float level) { return AudioChunk{std::vector<std::int16_t>(800, 0), level}; }

Following english_following(const std::vector<std::string>& words, float gate) {
  std::vector<ScriptWord> script;
  for (const auto& w : words) script.push_back({w, Language::en, script.empty()});
  return {Aligner(build_tokens(script), 0, gate), build_vocabulary(script), 16000.0f};
}

TEST(Worker, ScriptedRecogniserMovesThePositionAndLevelsAreThrottled) {
  RecordingSink sink;
  int made = 0;
  Worker worker(sink, english_following({"Hello", "world,", "this", "is", "a", "test."}, 0.01f),
                [&made](Language, const Vocabulary& vocabulary,
                        float) -> Result<std::unique_ptr<Recogniser>> {
                  ++made;
                  EXPECT_EQ(vocabulary.words().front(), "hello");
                  return std::unique_ptr<Recogniser>(std::make_unique<ScriptedRecogniser>(
                      std::deque<Recognition>{{"hello", false},
                                              {"hello world", false},
                                              {"hello world this is", true},
                                              {"", false}}));
                });
  const float levels[] = {0.05f, 0.2f, 0.1f, 0.0f};
  for (int i = 0; i < 4; ++i) worker.on_chunk(chunk_at(levels[i]), 50u * i);

  EXPECT_EQ(made, 1);  // one recogniser for the run's one language, kept
  const auto level_events = sink.named("voice-level");
  ASSERT_EQ(level_events.size(), 2u);  // at 0 ms and 100 ms; 50 and 150 are too soon
  EXPECT_FLOAT_EQ(level_events[0].payload["level"].get<float>(), 0.05f);
  EXPECT_FLOAT_EQ(level_events[1].payload["level"].get<float>(),
                  0.2f);  // the loudest since the last report

  const auto updates = sink.named("voice-update");
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_EQ(updates[0].payload, (ipc::Json{{"word", nullptr},
                                           {"confidence", 0.0},
                                           {"state", "following"},
                                           {"wpm", nullptr}}));  // voice started
  EXPECT_EQ(updates[1].payload["word"], 1);                      // "hello world"
  EXPECT_EQ(updates[1].payload["confidence"], 1.0);
  EXPECT_EQ(updates[2].payload["word"], 3);  // "... this is"
  EXPECT_EQ(updates[2].payload["state"], "following");
}

TEST(Worker, SeekAndGateReachTheAlignerAndFailedRecognisersAreRetried) {
  RecordingSink sink;
  int attempts = 0;
  Worker worker(
      sink, english_following({"one", "two", "three", "four"}, 0.5f),
      [&attempts](Language, const Vocabulary&, float) -> Result<std::unique_ptr<Recogniser>> {
        if (++attempts < 3) return Error{"could not start speech recogniser"};
        return std::unique_ptr<Recogniser>(
            std::make_unique<ScriptedRecogniser>(std::deque<Recognition>{{"three four", false}}));
      });
  worker.on_chunk(chunk_at(0.1f), 0);  // below the gate of 0.5: silent, no update
  EXPECT_TRUE(sink.named("voice-update").empty());
  worker.apply(SetGate{0.05f}, 10);
  worker.apply(Seek{2}, 10);
  worker.on_chunk(chunk_at(0.1f), 50);  // now voice; the recogniser still fails
  worker.on_chunk(chunk_at(0.1f), 100);
  EXPECT_EQ(attempts, 3);
  const auto updates = sink.named("voice-update");
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0].payload["state"], "following");
  EXPECT_EQ(updates[1].payload["word"], 3);  // from the seek position, "three four" is read
}

TEST(Worker, MicrophoneTestReportsLevelsOnly) {
  RecordingSink sink;
  Worker worker(sink, std::nullopt,
                [](Language, const Vocabulary&, float) -> Result<std::unique_ptr<Recogniser>> {
                  ADD_FAILURE() << "a microphone test needs no recogniser";
                  return Error{"unused"};
                });
  worker.apply(Seek{3}, 0);  // ignored without an aligner
  worker.on_chunk(chunk_at(std::numeric_limits<float>::infinity()), 0);  // a broken device's data
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, (ipc::Json{{"level", nullptr}}));
}

// A fan in the room, nobody reading: with the noise stage the meter and the
// gate see the room pushed down and the aligner stays silent; without it the
// level is the capture's own and the fan counts as a voice.
TEST(Worker, NoiseStageLowersTheLevelTheGateAndMeterSeeAndCanBeLeftOut) {
  constexpr std::uint32_t rate = 16000;
  constexpr double fan = 0.05;  // RMS, some 26 dB below full scale
  for (const bool stage : {true, false}) {
    RecordingSink sink;
    Worker worker(sink, english_following({"one", "two", "three"}, 0.02f),
                  [](Language, const Vocabulary&, float) -> Result<std::unique_ptr<Recogniser>> {
                    return std::unique_ptr<Recogniser>(
                        std::make_unique<ScriptedRecogniser>(std::deque<Recognition>{}));
                  });
    if (stage) worker.suppress_noise(rate);
    std::mt19937 random(5);
    std::normal_distribution<double> white(0.0, fan);
    float captured = 0;
    for (int k = 0; k < 60; ++k) {  // three seconds
      AudioChunk chunk{std::vector<std::int16_t>(rate / 20), 0.0f};
      for (auto& s : chunk.samples)
        s = static_cast<std::int16_t>(std::lround(white(random) * 32767));
      captured = chunk.level = level_of(chunk.samples);
      worker.on_chunk(chunk, 50u * k);
    }
    const auto levels = sink.named("voice-level");
    ASSERT_FALSE(levels.empty());
    const float last = levels.back().payload["level"].get<float>();
    if (stage) {
      EXPECT_LT(last, fan / 10) << "at least 20 dB down once the room is learned";
    } else {
      EXPECT_NEAR(last, captured, 0.01) << "the loudest of the last chunks, as captured";
    }
    // Before the room is learned the fan may pass for a voice; once it is
    // learned, only without the stage does it still.
    const auto updates = sink.named("voice-update");
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().payload["state"], stage ? "silent" : "following");
  }
}

TEST(WorkerLoop, ClosedAudioQueueReportsMicrophoneStoppedButStopIsQuiet) {
  const auto no_recogniser = [](Language, const Vocabulary&,
                                float) -> Result<std::unique_ptr<Recogniser>> {
    return Error{"unused"};
  };
  {
    RecordingSink sink;
    Worker worker(sink, std::nullopt, no_recogniser);
    ChunkQueue audio;
    ControlQueue control;
    std::atomic<bool> stop{false};
    audio.offer(chunk_at(0.3f));
    audio.close();
    run_worker(worker, audio, control, stop, sink);
    const auto events = sink.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "voice-level");  // the chunk queued before the loss still counts
    EXPECT_EQ(events[1].name, "voice-error");
    EXPECT_EQ(events[1].payload, (ipc::Json{{"message", "microphone stopped"}}));
  }
  {
    RecordingSink sink;
    Worker worker(sink, std::nullopt, no_recogniser);
    ChunkQueue audio;
    ControlQueue control;
    std::atomic<bool> stop{true};
    run_worker(worker, audio, control, stop, sink);  // one 200 ms wait, then it ends
    EXPECT_TRUE(sink.events().empty());
  }
}

// Script words of a text, one per whitespace-separated word, sentences
// starting after a full stop.
std::vector<ScriptWord> script_of(const std::string& text) {
  std::vector<ScriptWord> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    words.push_back({w, Language::en, words.empty() || words.back().text.back() == '.'});
  }
  return words;
}

TEST(Replay, StereoRecordingIsMixedToFiftyMillisecondChunksInAudioTime) {
  Wav wav{48000, 2, {}};
  for (int i = 0; i < 48000 + 1000; ++i) {  // one second and a bit: the bit makes no chunk
    wav.samples.push_back(16384);           // left at half scale
    wav.samples.push_back(0);               // right in digital silence
  }
  RecordingSink sink;
  Worker worker(sink, std::nullopt,
                [](Language, const Vocabulary&, float) -> Result<std::unique_ptr<Recogniser>> {
                  return Error{"unused"};
                });
  std::vector<std::uint64_t> times;
  replay_recording(
      wav, worker, [&](std::uint64_t t) { times.push_back(t); }, false);
  ASSERT_EQ(times.size(), 20u);
  EXPECT_EQ(times.front(), 50u);
  EXPECT_EQ(times.back(), 1000u);
  const auto levels = sink.named("voice-level");
  ASSERT_FALSE(levels.empty());
  // The silent side is left out of the mix rather than halving the live one.
  EXPECT_FLOAT_EQ(levels.front().payload["level"].get<float>(), 0.5f);
}

TEST(Replay, RecordingBelowTwentySamplesASecondStillComesToAnEnd) {
  const Wav wav{10, 1, {1000, 2000, 3000}};  // a 50 ms chunk would hold no sample at all
  RecordingSink sink;
  Worker worker(sink, std::nullopt,
                [](Language, const Vocabulary&, float) -> Result<std::unique_ptr<Recogniser>> {
                  return Error{"unused"};
                });
  std::vector<std::uint64_t> times;
  replay_recording(
      wav, worker, [&](std::uint64_t t) { times.push_back(t); }, false);
  EXPECT_EQ(times, (std::vector<std::uint64_t>{100, 200, 300}));
}

// The real pipeline on a recording: PocketSphinx, the aligner and the worker,
// timed in audio milliseconds.
TEST(ReplaySlow, FollowsASynthesisedReadingToTheEnd) {
  voice_test::ScratchDir dir;
  const std::string text =
      "Thank you all for coming tonight. Our small library opened twenty years ago. "
      "Since then it has lent more than a million books. Tonight we celebrate every reader.";
  const auto spoken = voice_test::say(text, dir.path() / "reading.wav");
  auto wav = read_wav(dir.path() / "reading.wav");
  ASSERT_TRUE(wav.ok()) << wav.error();
  const auto script = script_of(text);
  ASSERT_EQ(spoken.size(), script.size());

  Engine engine(voice_test::resources());
  ASSERT_TRUE(engine.model_for(Language::en).ok());
  RecordingSink sink;
  const StopFlag never_stopped{false};
  Worker worker(sink,
                Following{Aligner(build_tokens(script), 0, 0.01f), build_vocabulary(script),
                          static_cast<float>(wav.value().rate)},
                engine_recognisers(engine, never_stopped));
  std::vector<std::uint64_t> times;
  replay_recording(
      wav.value(), worker, [&](std::uint64_t t) { times.push_back(t); }, false);
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times.front(), 50u);  // audio time at the end of the first chunk
  EXPECT_NEAR(static_cast<double>(times.back()),
              1000.0 * wav.value().samples.size() / wav.value().rate, 50);

  std::int64_t last = -1;
  for (const auto& update : sink.named("voice-update")) {
    if (update.payload["word"].is_null()) continue;
    const auto word = update.payload["word"].get<std::int64_t>();
    EXPECT_GE(word, last) << "moved backwards";
    last = std::max(last, word);
  }
  EXPECT_GE(last, static_cast<std::int64_t>(script.size()) - 2);
  EXPECT_FALSE(sink.named("voice-level").empty());
}

// A stop must not wait for a recogniser build: the grammar of a vocabulary as
// large as the whole pronunciation dictionary takes the real engine most of
// a minute. The build in progress gives up when the run's stop flag is set.
TEST(WorkerSlow, StopDuringTheBuildOfABigVocabularyGivesTheBuildUp) {
  std::vector<ScriptWord> script;
  std::ifstream dictionary(voice_test::resources() / "models/en/cmudict-en-us.dict");
  for (std::string line; script.size() < 100000 && std::getline(dictionary, line);) {
    const std::string word = line.substr(0, line.find(' '));
    if (word.find('(') == std::string::npos) script.push_back({word, Language::en, false});
  }
  ASSERT_EQ(script.size(), 100000u);
  Engine engine(voice_test::resources());
  ASSERT_TRUE(engine.model_for(Language::en).ok());

  StopFlag stop{false};
  std::promise<void> build_started;
  std::optional<Result<std::unique_ptr<Recogniser>>> built;
  const auto real = engine_recognisers(engine, stop);
  RecordingSink sink;
  Worker worker(
      sink, Following{Aligner(build_tokens(script), 0, 0.01f), build_vocabulary(script), 16000.0f},
      [&](Language lang, const Vocabulary& vocabulary, float rate) {
        build_started.set_value();
        built = real(lang, vocabulary, rate);
        return Result<std::unique_ptr<Recogniser>>(Error{"kept by the test"});
      });
  ChunkQueue audio;
  ControlQueue control;
  audio.offer(chunk_at(0.1f));
  std::thread run([&] { run_worker(worker, audio, control, stop, sink); });
  build_started.get_future().wait();
  stop.store(true);
  run.join();  // the run ended

  ASSERT_TRUE(built.has_value());
  ASSERT_FALSE(built->ok()) << "the build ran to its end despite the stop";
  EXPECT_EQ(built->error(), build_stopped);
  EXPECT_TRUE(sink.named("voice-error").empty());
}

#ifdef _WIN32
TEST(ServiceSlow, WholeRunsNeedAMicrophone) {
  GTEST_SKIP() << "whole runs play speech into a PulseAudio virtual microphone, a Linux "
                  "sound server; Wine offers no input device here";
}
#else
// Names of this process's threads, as the system shows them.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}
long threads_named(const std::string& name) {
  const auto names = thread_names();
  return std::count(names.begin(), names.end(), name);
}

ipc::Json words_json(const std::vector<std::pair<std::string, std::string>>& words) {
  ipc::Json out = ipc::Json::array();
  bool first = true;
  for (const auto& [text, lang] : words) {
    out.push_back({{"text", text}, {"lang", lang}, {"sentence_start", first}});
    first = false;
  }
  return out;
}

// Whole runs through the commands, on the PulseAudio virtual microphone.
class ServiceSlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mic_ = std::make_unique<voice_test::VirtualMic>(); }
  static void TearDownTestSuite() { mic_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(mic_->ready());
    service_.register_commands(router_);
  }

  static std::unique_ptr<voice_test::VirtualMic> mic_;
  RecordingSink sink_;
  ipc::BlockingPool pool_{2};
  Service service_{sink_, pool_, voice_test::resources()};
  ipc::Router router_;
};
std::unique_ptr<voice_test::VirtualMic> ServiceSlow::mic_;

TEST_F(ServiceSlow, MicrophoneTestRestartAndStopJoinBothThreads) {
  EXPECT_TRUE(call(router_, "voice_seek", {{"word", 4}}).ok);  // no run: nothing happens

  const ipc::Json mic_test = {{"args", {{"gate", 0.01}}}};
  ASSERT_TRUE(call(router_, "voice_start", mic_test).ok);
  EXPECT_TRUE(sink_.wait_for("voice-level", 3s));
  // The capture layer's own threads are started from "mic" and carry its name.
  const long mic_threads = threads_named("mic");
  EXPECT_GE(mic_threads, 1);
  EXPECT_EQ(threads_named("voice"), 1);

  // A second start stops the first run completely before opening the microphone again.
  ASSERT_TRUE(call(router_, "voice_start", mic_test).ok);
  EXPECT_EQ(threads_named("mic"), mic_threads);
  EXPECT_EQ(threads_named("voice"), 1);

  ASSERT_TRUE(call(router_, "voice_stop", nullptr).ok);
  EXPECT_EQ(threads_named("mic"), 0);  // both ended before the answer
  EXPECT_EQ(threads_named("voice"), 0);
  EXPECT_TRUE(sink_.named("voice-error").empty());  // a stop says nothing
  EXPECT_TRUE(sink_.named("voice-update").empty());
  EXPECT_TRUE(call(router_, "voice_stop", nullptr).ok);  // also without a run
}

TEST_F(ServiceSlow, MissingModelFailsTheStartAndClosesTheMicrophone) {
  // Spanish is heard through the English model, so only English can be
  // missing: a resource folder with a Spanish model and no English one.
  voice_test::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "models");
  std::filesystem::create_directory_symlink(voice_test::resources() / "models/en",
                                            dir.path() / "models/es");
  Service service(sink_, pool_, dir.path());
  ipc::Router router;
  service.register_commands(router);
  const ipc::Json english = {
      {"args", {{"gate", 0.01}, {"words", words_json({{"Hello", "en"}, {"world", "en"}})}}}};
  const auto answer = call(router, "voice_start", english);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "speech model 'en' is missing");
  EXPECT_EQ(threads_named("mic"), 0);
  EXPECT_EQ(threads_named("voice"), 0);
  EXPECT_TRUE(call(router, "voice_available", nullptr).ok);  // Spanish is usable
  const auto devices = call(router, "voice_devices", nullptr);
  ASSERT_TRUE(devices.ok);
  ASSERT_TRUE(devices.value.is_array());
  ASSERT_FALSE(devices.value.empty());
  EXPECT_TRUE(devices.value[0]["id"].is_string());
  EXPECT_TRUE(devices.value[0]["is_default"].is_boolean());
}

// A damaged model (PocketSphinx's loader crashes on a cut mdef) fails the
// start with a text, and the program goes on: a microphone test still runs.
TEST_F(ServiceSlow, DamagedModelFailsTheStartAndTheProgramGoesOn) {
  voice_test::ScratchDir dir;
  voice_test::damaged_model(dir.path(), "mdef");
  Service service(sink_, pool_, dir.path());
  ipc::Router router;
  service.register_commands(router);
  const ipc::Json english = {
      {"args", {{"gate", 0.01}, {"words", words_json({{"Hello", "en"}, {"world", "en"}})}}}};
  const auto answer = call(router, "voice_start", english);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "could not load speech model " + (dir.path() / "models/en").string());
  EXPECT_EQ(threads_named("mic"), 0);
  ASSERT_TRUE(call(router, "voice_start", {{"args", {{"gate", 0.01}}}}).ok);
  EXPECT_TRUE(sink_.wait_for("voice-level", 3s));
  EXPECT_TRUE(call(router, "voice_stop", nullptr).ok);
}

// What happened, in the order it happened, from any thread.
class Timeline {
 public:
  void note(std::string what) {
    const std::lock_guard lock(mutex_);
    entries_.push_back(std::move(what));
  }
  std::vector<std::string> entries() {
    const std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Ends this process's model probes: the forked copies of this program among
// its children (the virtual microphone's server is another program). Answers
// how many.
int end_model_probes() {
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  int ended = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t child; children >> child;) {
      std::error_code error;
      const auto program =
          std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error);
      if (!error && program == self && kill(child, SIGKILL) == 0) ++ended;
    }
  }
  return ended;
}

// A model probe that takes long (its means a pipe nobody writes to yet, as a
// slow disk would hold them): seek and stop do not wait behind the start; the
// stop closes the microphone and the start ends as cancelled before the
// probe is over.
TEST_F(ServiceSlow, StopDuringASlowModelProbeClosesTheMicrophoneAndCancelsTheStart) {
  voice_test::ScratchDir dir;
  voice_test::damaged_model(dir.path(), "means");
  const auto pipe = dir.path() / "models/en/am/means";
  std::filesystem::remove(pipe);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Service service(sink_, pool_, dir.path());
  ipc::Router router;
  service.register_commands(router);

  Timeline timeline;
  const auto noting = [&timeline](std::string name) {
    return ipc::Reply([&timeline, name](bool ok, const ipc::Json& value) {
      timeline.note(name + (ok ? " ok" : " failed: " + value.get<std::string>()));
    });
  };
  const ipc::Json english = {
      {"args", {{"gate", 0.01}, {"words", words_json({{"Hello", "en"}, {"world", "en"}})}}}};
  router.dispatch("voice_start", english, noting("start"));

  // The probe has the pipe open once a writer can open it without waiting.
  int writer = -1;
  for (int tries = 0; writer < 0 && tries < 600; ++tries) {
    writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(50ms);
  }
  ASSERT_GE(writer, 0) << "the model probe never opened the model";
  EXPECT_GE(threads_named("mic"), 1);  // the microphone is open while the model loads

  EXPECT_TRUE(call(router, "voice_seek", {{"word", 1}}).ok);
  timeline.note("seek answered");
  EXPECT_TRUE(call(router, "voice_stop", nullptr).ok);
  timeline.note("stop answered");
  EXPECT_EQ(threads_named("mic"), 0);
  // The probe ends (as past its time limit): its start finds itself cancelled.
  EXPECT_GE(end_model_probes(), 1);
  close(writer);
  timeline.note("probe let go");

  // The lane is free again for the next start.
  ASSERT_TRUE(call(router, "voice_start", {{"args", {{"gate", 0.01}}}}).ok);
  EXPECT_TRUE(call(router, "voice_stop", nullptr).ok);
  EXPECT_EQ(timeline.entries(),
            (std::vector<std::string>{"seek answered",
                                      std::string("start failed: ") + Service::kStartCancelled,
                                      "stop answered", "probe let go"}));
}

// The headline path: synthesised speech into the microphone, PocketSphinx,
// the aligner, and updates that reach the last sentence without going back;
// in English with its own model, in Spanish through the English one.
TEST_F(ServiceSlow, FollowsASpokenScriptToItsLastSentence) {
  const struct {
    const char* lang;
    voice_test::Voice voice;
    std::string text;
  } cases[] = {
      {"en", voice_test::Voice::english,
       "Good morning everyone. Today we look at the river project. "
       "The water level rose again last spring. We will build a stronger wall."},
      {"es", voice_test::Voice::spanish,
       "Buenos días a todos. Hoy hablamos del proyecto del río. "
       "El agua subió otra vez en primavera. Vamos a construir un muro más fuerte."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    voice_test::ScratchDir dir;
    const auto spoken = voice_test::say(c.text, dir.path() / "reading.wav", c.voice);
    ASSERT_FALSE(spoken.empty());
    std::vector<std::pair<std::string, std::string>> words;
    std::istringstream in(c.text);
    for (std::string w; in >> w;) words.emplace_back(w, c.lang);
    ipc::Json request = {
        {"args", {{"gate", 0.01}, {"words", words_json(words)}, {"startWord", 0}}}};
    for (std::size_t i = 0; i < words.size(); ++i) {
      request["args"]["words"][i]["sentence_start"] = i == 0 || words[i - 1].first.back() == '.';
    }
    sink_.clear();  // the events of this reading only
    ASSERT_TRUE(call(router_, "voice_start", request).ok);
    mic_->play(dir.path() / "reading.wav");
    // The reading's length, and on a busy machine however long the recogniser lags behind it.
    const auto near_the_end = static_cast<std::int64_t>(words.size()) - 3;
    sink_.wait_for("voice-update", std::chrono::milliseconds(spoken.back().end_ms + 15000),
                   [&](const ipc::Json& update) {
                     return update["word"].is_number() && update["word"] >= near_the_end;
                   });
    ASSERT_TRUE(call(router_, "voice_stop", nullptr).ok);

    std::int64_t last = -1;
    const auto updates = sink_.named("voice-update");
    for (const auto& update : updates) {
      if (update.payload["word"].is_null()) continue;
      const auto word = update.payload["word"].get<std::int64_t>();
      EXPECT_GE(word, last) << "moved backwards";
      last = std::max(last, word);
    }
    EXPECT_GE(last, near_the_end) << "stopped at word " << last;
  }
}

#endif

}  // namespace
}  // namespace voice
