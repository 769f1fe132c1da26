// voice-tool tokens: the vocabularies and the token list of a voice_start word list.
#include <iostream>
#include <iterator>
#include <string>

#include "subcommands.h"
#include "voice_json.h"

namespace voice_tool {

// The whole of standard input is read as one document, so the word list may span any number of
// lines. The parsed value goes straight to script_words, so the input must be a bare array of
// words, not a voice_start request object.
int tokens_command(std::span<const std::string> args, Io io) {
  if (!args.empty()) throw BadInput("takes no arguments (the word list comes on standard input)");
  const std::string input{std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>()};
  const auto words = script_words(parse_json(input, "standard input"));

  nlohmann::ordered_json vocabularies = nlohmann::ordered_json::object();
  // Vocabularies are keyed by language code. Because ordered_json keeps insertion order, the
  // output lists vocabularies, then tokens, then sentence_starts.
  for (const auto& [lang, vocabulary] : voice::build_vocabulary(words)) {
    vocabularies[std::string(voice::language_code(lang))] = vocabulary.words();
  }
  const auto list = voice::build_tokens(words);
  nlohmann::ordered_json tokens = nlohmann::ordered_json::array();
  // Each token keeps its fields in this fixed order: text, word, from_number, lang.
  for (const auto& token : list.tokens) {
    tokens.push_back({{"text", token.text},
                      {"word", token.word},
                      {"from_number", token.from_number},
                      {"lang", voice::language_code(token.lang)}});
  }
  nlohmann::ordered_json result;
  result["vocabularies"] = std::move(vocabularies);
  result["tokens"] = std::move(tokens);
  result["sentence_starts"] = list.sentence_starts;
  io.out << json_line(result) << "\n";
  return 0;
}

}  // namespace voice_tool
