// voice-tool replay: runs the voice worker (speech engine, aligner, level
// reports) on a recording instead of the microphone and prints every event
// as one JSON line, timed in milliseconds of audio:
//
//   voice-tool replay --words FILE.json [--start-word N] [--gate G] [--realtime]
//                     [--noise-suppression on|off] [--follow-back on|off] [--resources DIR]
//                     [--transcript] AUDIO.wav
//
// FILE.json holds the `words` array of a voice_start request. --transcript
// prints what the recognisers heard instead of the events, in the input
// format of `voice-tool align`, so one recording can be aligned many ways. The speech
// library and models are looked up in DIR (default: the tool's own folder,
// where the build puts vosk/ and models/). The room's noise is taken out of
// the recording before level and recognition, as in a voice run, unless
// --noise-suppression is off. --follow-back on follows a retake back (off by default).

#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "shell/process.h"
#include "subcommands.h"
#include "voice/worker.h"
#include "voice_json.h"

namespace voice_tool {

namespace {

struct Options {
  std::string words_file;
  std::string audio_file;
  std::uint64_t start_word = 0;
  float gate = 0.01f;
  bool realtime = false;
  bool transcript = false;
  bool noise_suppression = true;
  bool follow_back = false;
  std::filesystem::path resources;
};

std::filesystem::path tool_folder() {
  const auto self = shell::executable_path();
  return self ? self->parent_path() : std::filesystem::current_path();
}

template <class T>
T parse_number(const std::string& text, const std::string& option) {
  T value{};
  const auto end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end)
    throw BadInput(option + " needs a number, got '" + text + "'");
  return value;
}

bool parse_switch(const std::string& text, const std::string& option) {
  if (text != "on" && text != "off")
    throw BadInput(option + " must be on or off, got '" + text + "'");
  return text == "on";
}

Options parse_options(std::span<const std::string> args) {
  Options options;
  options.resources = tool_folder();
  const auto value = [&](std::size_t& i) -> const std::string& {
    if (i + 1 >= args.size()) throw BadInput(args[i] + " needs a value");
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--words") {
      options.words_file = value(i);
    } else if (arg == "--start-word") {
      options.start_word = parse_number<std::uint64_t>(value(i), arg);
    } else if (arg == "--gate") {
      options.gate = parse_number<float>(value(i), arg);
    } else if (arg == "--realtime") {
      options.realtime = true;
    } else if (arg == "--noise-suppression") {
      options.noise_suppression = parse_switch(value(i), arg);
    } else if (arg == "--follow-back") {
      options.follow_back = parse_switch(value(i), arg);
    } else if (arg == "--transcript") {
      options.transcript = true;
    } else if (arg == "--resources") {
      options.resources = value(i);
    } else if (arg.starts_with("--") || !options.audio_file.empty()) {
      throw BadInput("unknown argument '" + arg + "'");
    } else {
      options.audio_file = arg;
    }
  }
  if (options.words_file.empty()) throw BadInput("--words FILE.json is required");
  if (options.audio_file.empty()) throw BadInput("an audio file (16-bit WAV) is required");
  return options;
}

nlohmann::json read_json(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw BadInput("cannot open " + file);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_json(text.str(), file);
}

// Payload keys in their wire order.
nlohmann::ordered_json ordered_payload(std::string_view event, const nlohmann::json& payload) {
  static const std::vector<std::string> update_keys = {"word", "confidence", "state", "wpm"};
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (event == "voice-update") {
    for (const auto& key : update_keys) out[key] = payload.at(key);
  } else {
    for (const auto& [key, value] : payload.items()) out[key] = value;
  }
  return out;
}

class LinePrinter : public ipc::EventSink {
 public:
  LinePrinter(std::ostream& out, bool quiet) : out_(out), quiet_(quiet) {}
  void at(std::uint64_t t) { t_ = t; }
  std::uint64_t t() const { return t_; }
  void emit(std::string_view event, const nlohmann::json& payload) override {
    if (quiet_) return;
    nlohmann::ordered_json line;
    line["t"] = t_;
    line["event"] = event;
    line["payload"] = ordered_payload(event, payload);
    out_ << json_line(line) << "\n";
  }

 private:
  std::ostream& out_;
  bool quiet_;
  std::uint64_t t_ = 0;
};

// The first line of an `align` transcript: the run's words, start and gate.
nlohmann::ordered_json transcript_header(const nlohmann::json& words, const Options& options) {
  nlohmann::ordered_json header;
  header["words"] = nlohmann::ordered_json::parse(words.dump());
  header["startWord"] = options.start_word;
  header["gate"] = options.gate;
  return header;
}

nlohmann::ordered_json transcript_line(std::uint64_t t, float level, const voice::Heard& heard) {
  nlohmann::ordered_json line;
  line["t"] = t;
  line["level"] = level;
  for (const auto& [lang, result] : heard) {
    line[std::string(voice::language_code(lang))] = {{"text", result.text},
                                                     {"final", result.final}};
  }
  return line;
}

}  // namespace

int replay_command(std::span<const std::string> args, Io io) {
  const Options options = parse_options(args);
  const auto words_json = read_json(options.words_file);
  const auto words = script_words(words_json);
  auto wav = voice::read_wav(options.audio_file);
  if (!wav.ok()) throw BadInput(wav.error());

  voice::Engine engine(options.resources);
  std::optional<voice::Following> following;
  if (!words.empty()) {
    auto vocabularies = voice::build_vocabulary(words);
    for (const auto& [lang, vocabulary] : vocabularies) {
      if (auto model = engine.model_for(lang); !model.ok()) {
        std::cerr << "voice-tool replay: " << model.error() << "\n";
        return 1;
      }
    }
    voice::AlignerConfig config;
    config.follow_back = options.follow_back;
    following.emplace(voice::Following{
        voice::Aligner(voice::build_tokens(words), options.start_word, options.gate, config),
        std::move(vocabularies), static_cast<float>(wav.value().rate)});
  }
  LinePrinter printer(io.out, options.transcript);
  const voice::StopFlag never_stopped{false};
  voice::Worker worker(printer, std::move(following),
                       voice::engine_recognisers(engine, never_stopped));
  if (options.noise_suppression) worker.suppress_noise(wav.value().rate);
  if (options.transcript) {
    io.out << json_line(transcript_header(words_json, options)) << "\n";
    worker.on_heard([&](float level, const voice::Heard& heard) {
      io.out << json_line(transcript_line(printer.t(), level, heard)) << "\n";
    });
  }
  voice::replay_recording(
      wav.value(), worker, [&printer](std::uint64_t t) { printer.at(t); }, options.realtime);
  return 0;
}

}  // namespace voice_tool
