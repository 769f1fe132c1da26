/*
 * Tests the built voice-tool program end to end: each check runs it as a child process with files
 * as its standard streams, then compares its exit status, standard output and standard error.
 * run_tool writes the input to a per-test file in the test temp directory and starts the tool,
 * through the shell on POSIX or through CreateProcessA with the arguments requoted on Windows. It
 * then reads the output files back into a Run. The tokens and align subcommands are checked
 * against fixed JSON transcripts. replay gets WAV files written here (silence, pink noise, or
 * synthesized readings mixed with noise or a pause), and the slow tests compare its voice-update
 * word indices against the spoken words' end times.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "voice_data/support.h"

namespace {

// Result of one run: status is -1 when the tool could not start or did not exit normally; out and
// err hold the whole redirected standard output and error.
struct Run {
  int status = -1;
  std::string out;
  std::string err;
};

// Whole file as bytes; binary mode keeps Windows from translating line ends, so outputs compare
// byte for byte with the expected strings.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

#ifdef _WIN32
// The words of `args` as a POSIX shell splits them: at spaces, '...' quoting.
std::vector<std::string> shell_words(const std::string& args) {
  // Example: "replay --words 'a b.json'" gives replay, --words and "a b.json". There is no
  // backslash escaping, and double quotes are kept as ordinary characters.
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (const char c : args) {
    // Setting in_word on a quote makes an empty '' pair still produce an empty word.
    if (c == '\'') {
      quoted = !quoted;
      in_word = true;
    } else if (c == ' ' && !quoted) {
      // Only a started word is pushed, so runs of spaces yield no empty words.
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// One argument of a command line, quoted so the C runtime reads it back as is.
std::string command_line_quoted(const std::string& arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the pending backslashes are doubled and one more escapes the quote; before
    // any other character they pass through unchanged.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes are doubled because the closing quote follows them and would otherwise be
  // escaped.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

// Starts `command_line` with its standard streams on the files `base`.in,
// .out and .err; its exit status, or -1 when it could not run.
int run_redirected(std::string command_line, const std::string& base) {
  // Inheritable handles, together with bInheritHandles TRUE in CreateProcessA, let the child use
  // these files as its standard streams.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto open = [&](const std::string& name, bool write) {
    // Output files are opened with CREATE_ALWAYS so a later run under the same test name truncates
    // the earlier output. The input file is opened with OPEN_EXISTING because run_tool writes it
    // first.
    return CreateFileA(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ,
                       &inherited, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  };
  const HANDLE streams[] = {open(base + ".in", false), open(base + ".out", true),
                            open(base + ".err", true)};
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams[0];
  startup.hStdOutput = streams[1];
  startup.hStdError = streams[2];
  PROCESS_INFORMATION process{};
  // Stays at the all-ones DWORD when CreateProcessA fails, which the final cast turns into -1.
  DWORD status = static_cast<DWORD>(-1);
  // command_line is taken by value because CreateProcessA may write into its command-line buffer.
  if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    // Waits with no time limit, so a tool that hangs also hangs the test.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The parent's copies of the three handles are closed whether or not the process started.
  for (const HANDLE stream : streams) CloseHandle(stream);
  return static_cast<int>(status);
}
#endif

// Runs the built voice-tool with `input` on standard input; `args` are
// written as a POSIX shell reads them.
Run run_tool(const std::string& args, const std::string& input) {
  // Named after the current test, so a test that calls run_tool several times reuses and
  // overwrites the same three files.
  const std::string base = testing::TempDir() + "voice_tool_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
  // The temporary stream is destroyed at the end of this statement, so the input is flushed and
  // closed before the tool starts.
  std::ofstream(base + ".in", std::ios::binary) << input;
#ifdef _WIN32
  // The tool path is quoted as the first word so a path with spaces stays one argument.
  std::string command_line = command_line_quoted(VOICE_TOOL);
  for (const auto& word : shell_words(args)) command_line += " " + command_line_quoted(word);
  const int status = run_redirected(command_line, base);
#else
  // args go into the shell command verbatim, so the shell does the same splitting and '...'
  // unquoting that shell_words copies on Windows.
  const std::string command = std::string("'") + VOICE_TOOL + "' " + args + " < '" + base +
                              ".in' > '" + base + ".out' 2> '" + base + ".err'";
  const int raw = std::system(command.c_str());
  // A tool killed by a signal, such as a crash, is reported as -1 rather than a status the tests
  // expect, such as 1 or 2.
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  return {status, read_file(base + ".out"), read_file(base + ".err")};
}

// The samples (full scale 1) and rate of a reading say.sh made: mono 16-bit
// samples after a plain 44-byte header.
std::pair<std::uint32_t, std::vector<double>> read_reading(const std::filesystem::path& file) {
  // Reads the rate from bytes 24 to 27, little-endian. A file of 44 bytes or fewer gives rate 0
  // and no samples, which the tests catch with speech.empty().
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() <= 44) return {0, {}};
  const auto byte = [&bytes](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]));
  };
  const std::uint32_t rate = byte(24) | byte(25) << 8 | byte(26) << 16 | byte(27) << 24;
  std::vector<double> samples;
  // An odd trailing byte is ignored. Dividing by 32767 maps -32768 slightly below -1.
  for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
    samples.push_back(static_cast<std::int16_t>(byte(at) | byte(at + 1) << 8) / 32767.0);
  }
  return {rate, samples};
}

// The `words` of a voice_start request for an English text: a sentence starts after a full stop.
nlohmann::json script_words(const std::string& text) {
  // Example: "Thank you. Our" gives Thank with sentence_start true, "you." false and Our true.
  // Unlike the hand-written inputs, sentence_start is written on every word.
  nlohmann::json words = nlohmann::json::array();
  std::istringstream split(text);
  bool sentence_start = true;
  for (std::string w; split >> w;) {
    words.push_back({{"text", w}, {"lang", "en"}, {"sentence_start", sentence_start}});
    // w is never empty because >> reads at least one non-space character, so back() always has a
    // character to read.
    sentence_start = w.back() == '.';
  }
  return words;
}

// Writes the words to words.json in dir, replacing any earlier file, and runs replay with the test
// resources and empty standard input.
Run replay_reading(const std::filesystem::path& dir, const nlohmann::json& words,
                   const std::filesystem::path& audio) {
  const auto words_file = dir / "words.json";
  std::ofstream(words_file) << words.dump();
  return run_tool("replay --words '" + words_file.string() + "' --resources '" +
                      voice_test::resources().string() + "' '" + audio.string() + "'",
                  "");
}

// The (time, word) of every voice-update that names a word, from replay's output.
std::vector<std::pair<int, std::int64_t>> word_updates(const std::string& out) {
  // Each output line must be JSON; a line that is not makes parse throw and fails the test.
  // Updates keep the output's order.
  std::vector<std::pair<int, std::int64_t>> updates;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto event = nlohmann::json::parse(line);
    if (event["event"] != "voice-update" || event["payload"]["word"].is_null()) continue;
    updates.emplace_back(event["t"].get<int>(), event["payload"]["word"].get<std::int64_t>());
  }
  return updates;
}

// A 16-bit mono RIFF file of `samples`.
void write_wav(const std::filesystem::path& file, std::uint32_t rate,
               const std::vector<std::int16_t>& samples) {
  // Writes the 44-byte header that read_reading expects. Example: 8000 samples give a data size of
  // 16000 and a RIFF size of 16036.
  std::ofstream out(file, std::ios::binary);
  const auto u32 = [&out](std::uint32_t v) {
    // Little-endian, lowest byte first.
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  const auto u16 = [&out](std::uint16_t v) {
    out.put(static_cast<char>(v));
    out.put(static_cast<char>(v >> 8));
  };
  const auto count = static_cast<std::uint32_t>(samples.size());
  out << "RIFF";
  // The RIFF size counts everything after this field: 36 header bytes plus the data.
  u32(36 + count * 2);
  out << "WAVEfmt ";
  u32(16);
  u16(1);  // integer samples
  u16(1);  // mono
  u32(rate);
  // Bytes per second: two bytes per mono 16-bit frame.
  u32(rate * 2);
  // Block align: bytes per frame.
  u16(2);
  u16(16);
  out << "data";
  u32(count * 2);
  // The cast keeps the two's-complement bits, so negative samples are written correctly.
  for (const std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
}

// Example: 8000 samples at 16000 Hz are half a second of zeros.
void write_silence(const std::filesystem::path& file, std::uint32_t rate, std::uint32_t samples) {
  write_wav(file, rate, std::vector<std::int16_t>(samples, 0));
}

// Pink noise (a fan, an air conditioner): white noise through Paul Kellet's
// filter, scaled to `rms` of full scale.
std::vector<double> pink_noise(std::size_t count, double rms, unsigned seed) {
  // A fixed seed gives the same noise on every run with a given standard library.
  std::mt19937 random(seed);
  std::normal_distribution<double> white(0.0, 1.0);
  double b[7] = {};
  std::vector<double> out(count);
  // Sums the squares of the unscaled filter output, so the final scale sets the RMS exactly to
  // `rms`.
  double power = 0;
  for (auto& x : out) {
    const double w = white(random);
    b[0] = 0.99886 * b[0] + w * 0.0555179;
    b[1] = 0.99332 * b[1] + w * 0.0750759;
    b[2] = 0.96900 * b[2] + w * 0.1538520;
    b[3] = 0.86650 * b[3] + w * 0.3104856;
    b[4] = 0.55000 * b[4] + w * 0.5329522;
    b[5] = -0.7616 * b[5] - w * 0.0168980;
    x = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
    // Updated after it is added in, so this term reaches the output one sample later.
    b[6] = w * 0.115926;
    power += x * x;
  }
  // Example: a raw RMS of 0.1 and a requested rms of 0.03 give a scale of 0.3.
  const double scale = rms / std::sqrt(power / static_cast<double>(count));
  for (auto& x : out) x *= scale;
  return out;
}

// Examples: 1.2 becomes 39320.4, which is clamped to 32767; -1.0 becomes -32767. The clamp keeps
// speech-plus-noise mixes above full scale from overflowing.
std::int16_t clamped(double x) {
  return static_cast<std::int16_t>(std::clamp(std::round(x * 32767.0), -32768.0, 32767.0));
}

// The examples of the aligner's description: the state turning following on
// voice, a single word, two words, a repeated partial, a final result's
// context, another language, silence.
const std::string examples =
    R"({"words": [{"text": "The", "lang": "en", "sentence_start": true}, {"text": "quick", "lang": "en"},)"
    R"( {"text": "brown", "lang": "en"}, {"text": "fox.", "lang": "en"}], "startWord": 0, "gate": 0.01})"
    "\n"
    R"({"t": 0, "level": 0.0})"
    "\n"
    R"({"t": 100, "level": 0.05})"
    "\n"
    R"({"t": 150, "level": 0.05, "en": {"text": "the", "final": false}})"
    "\n"
    R"({"t": 200, "level": 0.05, "en": {"text": "the quick", "final": false}})"
    "\n"
    R"({"t": 250, "level": 0.05, "en": {"text": "the quick", "final": false}})"
    "\n\n"
    R"({"t": 300, "level": 0.05, "en": {"text": "the quick brown", "final": true}})"
    "\n"
    R"({"t": 350, "level": 0.05, "es": {"text": "hola", "final": false}, "en": {"text": "fox", "final": true}})"
    "\n"
    R"({"t": 1100, "level": 0.001})"
    "\n";

// The lines at t 0, 150 and 250 and the empty line give no output line of their own, and the last
// level, 0.001 (below the 0.01 gate), turns the state to silent.
const std::string examples_output =
    "{\"t\": 100, \"word\": null, \"confidence\": 0.0, \"state\": \"following\", \"wpm\": null}\n"
    "{\"t\": 200, \"word\": 1, \"confidence\": 1.0, \"state\": \"following\", \"wpm\": null}\n"
    "{\"t\": 300, \"word\": 2, \"confidence\": 1.0, \"state\": \"following\", \"wpm\": null}\n"
    "{\"t\": 350, \"word\": 3, \"confidence\": 1.0, \"state\": \"following\", \"wpm\": null}\n"
    "{\"t\": 1100, \"word\": 3, \"confidence\": 0.0, \"state\": \"silent\", \"wpm\": null}\n";

// Long jumps refused at confidence 0.6 and accepted at 0.7 with three
// matches, lost while talking off the script, back by a repeat.
const std::string long_jumps =
    R"({"words": [{"text": "apple", "lang": "en", "sentence_start": true}, {"text": "bread", "lang": "en"}, )"
    R"({"text": "chair", "lang": "en"}, {"text": "dance", "lang": "en"}, {"text": "eagle", "lang": "en"}, )"
    R"({"text": "fruit", "lang": "en"}, {"text": "grape", "lang": "en"}, {"text": "house", "lang": "en"}, )"
    R"({"text": "igloo", "lang": "en"}, {"text": "jelly", "lang": "en"}, {"text": "knife", "lang": "en"}, )"
    R"({"text": "lemon", "lang": "en"}, {"text": "mango", "lang": "en"}, {"text": "night", "lang": "en"}, )"
    R"({"text": "ocean", "lang": "en"}, {"text": "piano", "lang": "en"}], "gate": 0.01})"
    "\n"
    R"({"t": 100, "level": 0.05, "en": {"text": "qqqq mangx nighx oceax", "final": false}})"
    "\n"
    R"({"t": 200, "level": 0.05, "en": {"text": "qqqq mango night oceax", "final": false}})"
    "\n"
    R"({"t": 700, "level": 0.05})"
    "\n"
    R"({"t": 1200, "level": 0.05})"
    "\n"
    R"({"t": 1700, "level": 0.05})"
    "\n"
    R"({"t": 2200, "level": 0.05})"
    "\n"
    R"({"t": 2700, "level": 0.05})"
    "\n"
    R"({"t": 3200, "level": 0.05})"
    "\n"
    R"({"t": 3700, "level": 0.05})"
    "\n"
    R"({"t": 4200, "level": 0.05})"
    "\n"
    R"({"t": 4700, "level": 0.05})"
    "\n"
    R"({"t": 4800, "level": 0.05, "en": {"text": "mango night", "final": false}})"
    "\n";

// The ten level-only lines after t 200 end in lost at 4700, and the text at 4800 returns the state
// to following.
const std::string long_jumps_output =
    "{\"t\": 100, \"word\": null, \"confidence\": 0.0, \"state\": \"following\", \"wpm\": null}\n"
    "{\"t\": 200, \"word\": 14, \"confidence\": 0.7, \"state\": \"following\", \"wpm\": null}\n"
    "{\"t\": 4700, \"word\": 14, \"confidence\": 0.0, \"state\": \"lost\", \"wpm\": null}\n"
    "{\"t\": 4800, \"word\": 14, \"confidence\": 1.0, \"state\": \"following\", \"wpm\": null}\n";

}  // namespace

TEST(VoiceToolTokens, PrintsVocabulariesTokensAndSentenceStarts) {
  // One word's text turns into several tokens with from_number true, "—" gives no token, and
  // "¿Qué?" gives "que" for word 2.
  const auto run = run_tool("tokens", R"([{"text": "25%", "lang": "en", "sentence_start": true},
      {"text": "—", "lang": "es", "sentence_start": true}, {"text": "¿Qué?", "lang": "es"}])");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.out,
      R"({"vocabularies": {"en": ["twenty", "five", "point", "percent", "and", "hundred"], "es": ["qué"]}, )"
      R"("tokens": [{"text": "twenty", "word": 0, "from_number": true, "lang": "en"}, )"
      R"({"text": "five", "word": 0, "from_number": true, "lang": "en"}, )"
      R"({"text": "percent", "word": 0, "from_number": true, "lang": "en"}, )"
      R"({"text": "que", "word": 2, "from_number": false, "lang": "es"}], "sentence_starts": [0, 3]})"
      "\n");
}

TEST(VoiceToolTokens, EmptyListGivesEmptyRecords) {
  // Empty input still prints all three fields, each empty.
  const auto run = run_tool("tokens", "[]");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "{\"vocabularies\": {}, \"tokens\": [], \"sentence_starts\": []}\n");
}

TEST(VoiceToolAlign, RunsTheWorkerOrderAndPrintsEveryUpdate) {
  // align reads a header line, then one JSON object per line, and prints one line per update.
  const auto run = run_tool("align", examples);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, examples_output);
}

TEST(VoiceToolAlign, TheExamplesReadTheSameUnderBothForwardRules) {
  // Both transcripts must print the same output under each --rule value.
  const std::pair<const std::string*, const std::string*> transcripts[] = {
      {&examples, &examples_output}, {&long_jumps, &long_jumps_output}};
  for (const auto& [input, output] : transcripts) {
    for (const std::string args : {"align --rule=mended", "align --rule=described"}) {
      const auto run = run_tool(args, *input);
      EXPECT_EQ(run.status, 0) << args << run.err;
      EXPECT_EQ(run.out, *output) << args;
    }
  }
}

TEST(VoiceToolAlign, WithoutWordsThereIsNoAligner) {
  // The level of 0.5 is above the gate of 0, yet with no words nothing is printed.
  const auto run = run_tool("align", "{\"words\": [], \"gate\": 0}\n{\"t\": 1, \"level\": 0.5}\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

// A damaged model must be an error the tool reports, not the end of the
// program: PocketSphinx's loader crashes on a cut mdef and calls exit() on
// cut transition matrices.
TEST(VoiceToolReplay, DamagedSpeechModelIsReportedAndTheToolEndsNormally) {
  voice_test::ScratchDir dir;
  const auto words = dir.path() / "words.json";
  std::ofstream(words) << R"([{"text": "hello", "lang": "en", "sentence_start": true}])";
  const auto audio = dir.path() / "silence.wav";
  write_silence(audio, 16000, 8000);
  // Each part is damaged in its own resources directory. The tool must exit with status 1 and
  // print exactly one line naming the models/en directory.
  for (const std::string damaged : {"mdef", "transition_matrices", "means"}) {
    const auto resources = dir.path() / damaged;
    voice_test::damaged_model(resources, damaged);
    const auto run = run_tool("replay --words '" + words.string() + "' --resources '" +
                                  resources.string() + "' '" + audio.string() + "'",
                              "");
    EXPECT_EQ(run.status, 1) << damaged << ": " << run.err;
    EXPECT_EQ(run.err, "voice-tool replay: could not load speech model " +
                           (resources / "models" / "en").string() + "\n")
        << damaged;
  }
}

TEST(VoiceTool, BadInputIsOneLineOnStandardErrorAndStatusTwo) {
  // The one word that the align cases whose error lies in a later line use as their valid first
  // line.
  const std::string header = R"({"words": [{"text": "a", "lang": "en"}], "gate": 0.01})";
  struct Case {
    std::string args;
    std::string input;
    std::string error;
  };
  const Case cases[] = {
      {"tokens", "not json", "voice-tool tokens: standard input is not JSON\n"},
      {"tokens", R"([{"text": "a", "lang": "fr"}])",
       "voice-tool tokens: word 0: 'lang' must be \"en\" or \"es\", got \"fr\"\n"},
      {"tokens", R"([{"lang": "en"}])", "voice-tool tokens: word 0: missing field 'text'\n"},
      {"tokens", R"([{"text": 5, "lang": "en"}])",
       "voice-tool tokens: word 0: 'text' must be a string, got number\n"},
      {"tokens", R"({"words": []})", "voice-tool tokens: 'words' must be an array, got object\n"},
      {"tokens", "", "voice-tool tokens: standard input is not JSON\n"},
      {"align", "",
       "voice-tool align: no input: the first line must hold the words and the gate\n"},
      {"align", R"({"words": []})", "voice-tool align: line 1: missing field 'gate'\n"},
      {"align", R"({"words": [], "gate": 0, "startWord": -1})",
       "voice-tool align: line 1: 'startWord' must be a non-negative integer, got -1\n"},
      {"align", header + "\n{\"level\": 0.1}", "voice-tool align: line 2: missing field 't'\n"},
      {"align", header + "\n{\"t\": 5, \"level\": \"loud\"}",
       "voice-tool align: line 2: 'level' must be a number, got \"loud\"\n"},
      {"align", header + "\n{\"t\": 5, \"level\": 0, \"en\": {\"text\": \"a\"}}",
       "voice-tool align: line 2, 'en': missing field 'final'\n"},
      {"align", header + "\n\n{\"t\": 5,", "voice-tool align: line 3 is not JSON\n"},
      {"align --fast", header, "voice-tool align: unknown argument '--fast'\n"},
      {"align --rule=best", header, "voice-tool align: unknown argument '--rule=best'\n"},
      {"replay --noise-suppression maybe", "",
       "voice-tool replay: --noise-suppression must be on or off, got 'maybe'\n"},
  };
  for (const auto& c : cases) {
    const auto run = run_tool(c.args, c.input);
    // The input is streamed into the failure message so a failing case can be told apart.
    EXPECT_EQ(run.status, 2) << c.input;
    EXPECT_EQ(run.err, c.error) << c.input;
  }
  const auto unknown = run_tool("wobble", "");
  EXPECT_EQ(unknown.status, 2);
  // Only the first line of standard error is compared, so the tool may print more after it.
  EXPECT_EQ(unknown.err.substr(0, unknown.err.find('\n')),
            "voice-tool: unknown subcommand 'wobble'");
}

// The noise stage as the tool runs it: on by default, the room's noise comes
// down in the levels the gate sees once it is learned; switched off, every
// level is the recording's own.
TEST(VoiceToolReplay, NoiseSuppressionSettingSwitchesTheStage) {
  voice_test::ScratchDir dir;
  const auto words = dir.path() / "words.json";
  std::ofstream(words) << R"([{"text": "hello", "lang": "en", "sentence_start": true}])";
  constexpr std::uint32_t rate = 16000;
  constexpr double fan = 0.03;
  // Four seconds of pink noise at RMS 0.03 of full scale, with no speech.
  const auto noise = pink_noise(4 * rate, fan, 1);
  std::vector<std::int16_t> samples;
  for (const double x : noise) samples.push_back(clamped(x));
  const auto audio = dir.path() / "fan.wav";
  write_wav(audio, rate, samples);

  // The empty setting checks the default. Each setting ends in a space so it joins the next
  // argument.
  for (const std::string setting : {"", "--noise-suppression on ", "--noise-suppression off "}) {
    const auto run = run_tool("replay --transcript " + setting + "--words '" + words.string() +
                                  "' '" + audio.string() + "'",
                              "");
    ASSERT_EQ(run.status, 0) << setting << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);  // the header
    double last_second = 0;
    int chunks = 0;
    while (std::getline(lines, line)) {
      const auto chunk = nlohmann::json::parse(line);
      // Only chunks after 3000 ms count, giving the stage three seconds to learn the noise first.
      if (chunk["t"].get<int>() <= 3000) continue;
      last_second += chunk["level"].get<double>();
      ++chunks;
    }
    // The last second of the four-second file must hold exactly 20 chunks.
    ASSERT_EQ(chunks, 20) << setting;
    const double level = last_second / chunks;
    if (setting.ends_with("off ")) {
      // Switched off, the mean level must stay within 25% of the noise's own RMS.
      EXPECT_NEAR(level, fan, fan * 0.25) << "the recording's own level";
    } else {
      EXPECT_LT(level, fan / 3) << setting << "at least 9 dB down";
    }
  }
}

// A whole reading next to a loud fan (pink noise, 7 dB below the voice): the
// tool follows it to its last sentence and never runs ahead of the reader.
// Without the noise stage it loses the reading on the way.
TEST(VoiceToolReplaySlow, FollowsAReadingNextToAFan) {
  voice_test::ScratchDir dir;
  const std::string text =
      "Thank you all for coming tonight. Our small library opened twenty years ago. "
      "Since then it has lent more than a million books. Tonight we celebrate every reader.";
  const auto clean = dir.path() / "clean.wav";
  const auto spoken = voice_test::say(text, clean);
  ASSERT_FALSE(spoken.empty());
  const auto [rate, speech] = read_reading(clean);
  ASSERT_FALSE(speech.empty());
  double speech_power = 0;
  for (const double s : speech) speech_power += s * s;
  const double speech_rms = std::sqrt(speech_power / static_cast<double>(speech.size()));
  // 10^(-7/20) is about 0.447, so the noise RMS is 7 dB below the speech RMS.
  const auto noise = pink_noise(speech.size(), speech_rms * std::pow(10.0, -7.0 / 20.0), 2);
  std::vector<std::int16_t> mixed;
  for (std::size_t i = 0; i < speech.size(); ++i) mixed.push_back(clamped(speech[i] + noise[i]));
  const auto noisy = dir.path() / "noisy.wav";
  write_wav(noisy, rate, mixed);

  const auto words = script_words(text);
  const auto run = replay_reading(dir.path(), words, noisy);
  ASSERT_EQ(run.status, 0) << run.err;
  std::int64_t last = -1;
  for (const auto& [t, word] : word_updates(run.out)) {
    // Never more than two words ahead of what has been said by then.
    std::int64_t said = -1;
    // said becomes the index of the last spoken word that has ended by t, or -1 if none has;
    // spoken's indices line up with the script's words.
    while (said + 1 < static_cast<std::int64_t>(spoken.size()) && spoken[said + 1].end_ms <= t)
      ++said;
    // Example: once words 0 to 4 have ended, said is 4, and any place up to 7 passes.
    EXPECT_LE(word, said + 3) << "at " << t << " ms";
    last = std::max(last, word);
  }
  // With the 28 words of this text, the last place shown must be at least 25.
  EXPECT_GE(last, static_cast<std::int64_t>(words.size()) - 3);
}

// A talk full of drug and people's names the pronunciation dictionary lacks:
// letter-to-sound gives each its pronunciation, so the reading is followed
// word by word and never pulled ahead while a name is said (left out, the
// place jumped eight words on while "dapagliflozin and added spironolactone"
// were read).
TEST(VoiceToolReplaySlow, FollowsANameDenseReadingWordByWord) {
#ifdef _WIN32
  GTEST_SKIP() << "no letter-to-sound on Windows: names outside the dictionary are left out";
#endif
  voice_test::ScratchDir dir;
  const std::string text =
      "Our patient, Mister Kowalczyk, was already taking bisoprolol and furosemide. "
      "We switched him to dapagliflozin and added spironolactone. "
      "Doctor Nwachukwu later replaced ramipril with sacubitril and valsartan.";
  const auto wav = dir.path() / "names.wav";
  const auto spoken = voice_test::say(text, wav);
  ASSERT_FALSE(spoken.empty());
  const auto run = replay_reading(dir.path(), script_words(text), wav);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto updates = word_updates(run.out);
  // The place shown at time t (-1: none yet).
  const auto position_at = [&updates](int t) {
    std::int64_t at = -1;
    for (const auto& [when, word] : updates) {
      // Relies on updates being in output order, which is time order, so the first later update
      // ends the search.
      if (when > t) break;
      at = word;
    }
    return at;
  };
  std::size_t followed = 0;
  // Checks the place shown at the moment each spoken word ends.
  for (std::size_t k = 0; k < spoken.size(); ++k) {
    const auto at = position_at(spoken[k].end_ms);
    EXPECT_LE(at, static_cast<std::int64_t>(k) + 2) << "ahead at " << spoken[k].word;
    // Counts places within two words either side of the word just spoken.
    followed += std::llabs(at - static_cast<std::int64_t>(k)) <= 2;
  }
  // At least 90% of words, checked in integers: followed × 10 ≥ size × 9.
  EXPECT_GE(followed * 10, spoken.size() * 9) << "within two words of the reader";
  // One second after the last word ends, the place must be the last word.
  EXPECT_EQ(position_at(spoken.back().end_ms + 1000), static_cast<std::int64_t>(spoken.size()) - 1);
}

// A minute of a quiet room (below the gate) after the second sentence: the
// reader is followed again from the first words after it.
TEST(VoiceToolReplaySlow, FollowsAgainAfterAMinuteOfSilence) {
  voice_test::ScratchDir dir;
  const std::string text =
      "Thank you all for coming tonight. Our small library opened twenty years ago. "
      "Since then it has lent more than a million books. Tonight we celebrate every reader.";
  const auto clean = dir.path() / "clean.wav";
  const auto spoken = voice_test::say(text, clean);
  // 28 words, so index 12 is "ago." and indices 13 to 16 exist for the checks below.
  ASSERT_EQ(spoken.size(), 28u);
  const auto [rate, speech] = read_reading(clean);
  ASSERT_FALSE(speech.empty());
  constexpr std::size_t last_before = 12;  // "ago."
  // Cut halfway between "ago." and "Since".
  const int cut_ms = (spoken[last_before].end_ms + spoken[last_before + 1].end_ms) / 2 - 150;
  // Milliseconds to samples: at 16000 Hz, 4050 ms is 64800 samples.
  const auto cut = static_cast<std::size_t>(cut_ms) * rate / 1000;
  constexpr int pause_ms = 60'000;
  // A minute of very quiet pink noise, RMS 0.0005 of full scale.
  const auto room = pink_noise(std::size_t{rate} * pause_ms / 1000, 0.0005, 3);
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < cut; ++i) samples.push_back(clamped(speech[i]));
  for (const double s : room) samples.push_back(clamped(s));
  // The rest of the reading follows the pause unchanged.
  for (std::size_t i = cut; i < speech.size(); ++i) samples.push_back(clamped(speech[i]));
  const auto paused = dir.path() / "paused.wav";
  write_wav(paused, rate, samples);

  const auto run = replay_reading(dir.path(), script_words(text), paused);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto updates = word_updates(run.out);
  // The first update past word 12 is the first sign of following again after the pause.
  const auto after_pause = std::find_if(updates.begin(), updates.end(), [&](const auto& update) {
    return update.second > static_cast<std::int64_t>(last_before);
  });
  ASSERT_NE(after_pause, updates.end()) << "never followed again after the pause";
  // Within two seconds of the end of the fourth word after the pause.
  EXPECT_LE(after_pause->first, spoken[last_before + 4].end_ms + pause_ms + 2'000);
  // The last update must reach at least word 25 of the 28.
  EXPECT_GE(updates.back().second, static_cast<std::int64_t>(spoken.size()) - 3);
}
