/*
 * Converts between the tool's JSON and the voice library's types. parse_json and script_words turn
 * input text into ScriptWord values, throwing BadInput with messages that name the word's index
 * and field. update_json builds one ordered record from a VoiceUpdate, and json_line renders any
 * ordered record on one line. Floats go out through wire_number so they print in their shortest
 * form.
 */
#include "voice_json.h"

#include <charconv>
#include <system_error>

namespace voice_tool {

namespace {

// The shortest text of a 32-bit float, read back as a double, so 0.7f prints
// as 0.7 rather than 0.699999988079071.
double wire_number(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  // from_chars leaves its target untouched when it fails, so the result falls back to the float's
  // exact widened value.
  double wide = value;
  // For example, 0.7f becomes the text "0.7", which parses to the double nearest 0.7.
  std::from_chars(text, written.ptr, wide);
  return wide;
}

std::string type_name(const nlohmann::json& value) { return value.type_name(); }

}  // namespace

nlohmann::json parse_json(const std::string& text, const std::string& what) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error&) {
    throw BadInput(what + " is not JSON");
  }
}

std::vector<voice::ScriptWord> script_words(const nlohmann::json& words) {
  if (!words.is_array()) throw BadInput("'words' must be an array, got " + type_name(words));
  std::vector<voice::ScriptWord> out;
  out.reserve(words.size());
  for (std::size_t k = 0; k < words.size(); ++k) {
    const auto& word = words[k];
    // The index gives errors a position, as in "word 3: missing field 'text'".
    const std::string where = "word " + std::to_string(k);
    if (!word.is_object()) throw BadInput(where + " must be an object, got " + type_name(word));
    const auto text = word.find("text");
    if (text == word.end()) throw BadInput(where + ": missing field 'text'");
    if (!text->is_string())
      throw BadInput(where + ": 'text' must be a string, got " + type_name(*text));
    const auto lang = word.find("lang");
    if (lang == word.end()) throw BadInput(where + ": missing field 'lang'");
    // A non-string lang and a string that parse_language rejects both become nullopt and share one
    // error. dump shows the raw value, such as 7 or "fr" with its quotes.
    const auto language =
        lang->is_string() ? voice::parse_language(lang->get<std::string>()) : std::nullopt;
    if (!language) throw BadInput(where + ": 'lang' must be \"en\" or \"es\", got " + lang->dump());
    // A missing sentence_start counts as false. When present it must be a JSON boolean, so 0 or
    // "true" are rejected.
    bool sentence_start = false;
    if (const auto flag = word.find("sentence_start"); flag != word.end()) {
      if (!flag->is_boolean()) {
        throw BadInput(where + ": 'sentence_start' must be a boolean, got " + type_name(*flag));
      }
      sentence_start = flag->get<bool>();
    }
    out.push_back({text->get<std::string>(), *language, sentence_start});
  }
  return out;
}

nlohmann::ordered_json update_json(std::uint64_t t, const voice::VoiceUpdate& update) {
  nlohmann::ordered_json line;
  line["t"] = t;
  // An absent word still writes the key as null, so each line carries all five keys.
  line["word"] =
      update.word ? nlohmann::ordered_json(*update.word) : nlohmann::ordered_json(nullptr);
  line["confidence"] = wire_number(update.confidence);
  line["state"] = voice::state_name(update.state);
  line["wpm"] = update.wpm ? nlohmann::ordered_json(wire_number(*update.wpm))
                           : nlohmann::ordered_json(nullptr);
  return line;
}

std::string json_line(const nlohmann::ordered_json& value) {
  const std::string compact = value.dump();
  std::string out;
  out.reserve(compact.size() + compact.size() / 4);
  bool in_string = false;
  bool escaped = false;
  // Only a ':' or ',' outside a string gets a space. Tracking backslashes keeps an escaped quote
  // from ending a string. For example, {"a":"x,y"} becomes {"a": "x,y"}.
  for (const char c : compact) {
    out.push_back(c);
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == ':' || c == ',') {
      out.push_back(' ');
    }
  }
  return out;
}

}  // namespace voice_tool
