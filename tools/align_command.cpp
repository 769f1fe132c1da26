// voice-tool align: feeds a recogniser transcript to the aligner exactly as
// the voice worker does per audio chunk, printing every update.
//
// Line 1: {"words": [...], "startWord": 0, "gate": 0.01}
// Then one line per chunk: {"t": 1200, "level": 0.05, "en": {"text": "hello", "final": false}}
// (a language missing from a line returned nothing for that chunk).
//
// --rule=described runs the aligner without the new-evidence rule for
// forward moves, to compare the two; --rule=mended (the default) with it.
// --follow-back follows a retake of an earlier sentence back (off by default).
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "subcommands.h"
#include "voice_json.h"

namespace voice_tool {

namespace {

struct Header {
  std::vector<voice::ScriptWord> words;
  std::uint64_t start_word = 0;
  float gate = 0;
};

struct Result {
  std::string text;
  bool final = false;
};

struct Chunk {
  std::uint64_t t = 0;
  float level = 0;
  std::map<voice::Language, Result> results;
};

const nlohmann::json& field(const nlohmann::json& object, const char* name,
                            const std::string& where) {
  const auto found = object.find(name);
  if (found == object.end()) throw BadInput(where + ": missing field '" + name + "'");
  return *found;
}

std::uint64_t unsigned_field(const nlohmann::json& value, const char* name,
                             const std::string& where) {
  if (!value.is_number_unsigned()) {
    throw BadInput(where + ": '" + name + "' must be a non-negative integer, got " + value.dump());
  }
  return value.get<std::uint64_t>();
}

float number_field(const nlohmann::json& value, const char* name, const std::string& where) {
  if (!value.is_number())
    throw BadInput(where + ": '" + name + "' must be a number, got " + value.dump());
  return value.get<float>();
}

Header parse_header(const std::string& line) {
  const std::string where = "line 1";
  const auto json = parse_json(line, where);
  if (!json.is_object()) throw BadInput(where + " must be an object");
  Header header;
  header.words = script_words(field(json, "words", where));
  header.gate = number_field(field(json, "gate", where), "gate", where);
  if (const auto start = json.find("startWord"); start != json.end()) {
    header.start_word = unsigned_field(*start, "startWord", where);
  }
  return header;
}

// One language's {"text", "final"} record inside a chunk line.
Result parse_result(const nlohmann::json& result, const std::string& line_where,
                    const std::string& code) {
  const std::string where = line_where + ", '" + code + "'";
  if (!result.is_object()) throw BadInput(where + " must be an object, got " + result.dump());
  const auto& text = field(result, "text", where);
  if (!text.is_string()) throw BadInput(where + ": 'text' must be a string, got " + text.dump());
  const auto& final = field(result, "final", where);
  if (!final.is_boolean())
    throw BadInput(where + ": 'final' must be a boolean, got " + final.dump());
  return {text.get<std::string>(), final.get<bool>()};
}

Chunk parse_chunk(const std::string& line, const std::string& where) {
  const auto json = parse_json(line, where);
  if (!json.is_object()) throw BadInput(where + " must be an object");
  Chunk chunk;
  chunk.t = unsigned_field(field(json, "t", where), "t", where);
  chunk.level = number_field(field(json, "level", where), "level", where);
  for (const auto lang : {voice::Language::en, voice::Language::es}) {
    const std::string code(voice::language_code(lang));
    const auto result = json.find(code);
    if (result != json.end()) chunk.results[lang] = parse_result(*result, where, code);
  }
  return chunk;
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// note_level, evaluate_state, window_languages, then feed for each of them.
void run_chunk(voice::Aligner& aligner, const Chunk& chunk, std::ostream& out) {
  const auto print = [&](const std::optional<voice::VoiceUpdate>& update) {
    if (update) out << json_line(update_json(chunk.t, *update)) << "\n";
  };
  aligner.note_level(chunk.level, chunk.t);
  print(aligner.evaluate_state(chunk.t));
  for (const auto lang : aligner.window_languages()) {
    const auto result = chunk.results.find(lang);
    if (result == chunk.results.end()) {
      print(aligner.feed(lang, "", false, chunk.t));
    } else {
      print(aligner.feed(lang, result->second.text, result->second.final, chunk.t));
    }
  }
}

}  // namespace

int align_command(std::span<const std::string> args, Io io) {
  voice::AlignerConfig config;
  for (const auto& arg : args) {
    if (arg == "--rule=mended") {
      config.require_new_evidence = true;
    } else if (arg == "--rule=described") {
      config.require_new_evidence = false;
    } else if (arg == "--follow-back") {
      config.follow_back = true;
    } else {
      throw BadInput("unknown argument '" + arg + "'");
    }
  }
  std::string line;
  std::size_t number = 0;
  std::optional<Header> header;
  while (!header && std::getline(io.in, line)) {
    ++number;
    if (!blank(line)) header = parse_header(line);
  }
  if (!header) throw BadInput("no input: the first line must hold the words and the gate");

  // A run without script words is a microphone test: it has no aligner and
  // reports no updates, but its lines are still checked.
  std::optional<voice::Aligner> aligner;
  if (!header->words.empty()) {
    aligner.emplace(voice::build_tokens(header->words), header->start_word, header->gate, config);
  }
  while (std::getline(io.in, line)) {
    ++number;
    if (blank(line)) continue;
    const auto chunk = parse_chunk(line, "line " + std::to_string(number));
    if (aligner) run_chunk(*aligner, chunk, io.out);
  }
  return 0;
}

}  // namespace voice_tool
