/*
 * Turns the interface's accelerator text into a GTK accelerator name. split_parts cuts the text at
 * each "+", treating a lone "+" or a trailing "++" as the plus key. Every part but the last must
 * be a modifier from kModifiers, written in its GTK form and never repeated, and the last part
 * goes through key_name. key_name tries renamed keys, then keys X spells the same, then F1 to F24,
 * then a single character's GDK keyval. Every failure is a base::Error quoting the accelerator.
 */
#include "shell/gtk/accelerator.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace shell {
namespace {

// Two interface names map to the same GTK form, so the repeat check works on that form.
struct Modifier {
  std::string_view name;
  std::string_view gtk;
};

constexpr std::array kModifiers = {
    Modifier{"CommandOrControl", "<Control>"},
    Modifier{"Ctrl", "<Control>"},
    Modifier{"Alt", "<Alt>"},
    Modifier{"Shift", "<Shift>"},
};

// Named key values of a keyboard event whose X key name differs from them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kNamedKeys = {{
    {"Space", "space"},
    {"Enter", "Return"},
    {"Backspace", "BackSpace"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"PrintScreen", "Print"},
    {"ScrollLock", "Scroll_Lock"},
    {"NumLock", "Num_Lock"},
    {"CapsLock", "Caps_Lock"},
    {"ContextMenu", "Menu"},
}};

// Key values spelt as X spells them ("Home", "Escape", "F1" … "F24").
constexpr std::array<std::string_view, 7> kSameNamedKeys = {"Tab",  "Escape", "Delete", "Insert",
                                                            "Home", "End",    "Pause"};

// Takes "F1" to "F24": length 2 or 3 keeps out "F100", the key[1] check refuses "F01", and the
// range refuses "F0" and "F25".
bool is_function_key(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return false;
  int number = 0;
  for (const char c : key.substr(1)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return key[1] != '0' && number >= 1 && number <= 24;
}

// The X key name of one key value, or empty when there is none.
std::string key_name(std::string_view key) {
  for (const auto& [name, gtk] : kNamedKeys) {
    if (key == name) return std::string(gtk);
  }
  for (const auto name : kSameNamedKeys) {
    if (key == name) return std::string(name);
  }
  if (is_function_key(key)) return std::string(key);
  const std::string text(key);
  // Only one code point passes: "Ñ" is two bytes but one character, while "ab" or invalid UTF-8
  // give empty, which the caller reports as an unknown key.
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr) ||
      g_utf8_strlen(text.c_str(), -1) != 1)
    return {};
  // A character names the key that produces it; a letter is grabbed by its
  // lower-case key (with Shift held, X reports the same key).
  const guint keyval = gdk_keyval_to_lower(gdk_unicode_to_keyval(g_utf8_get_char(text.c_str())));
  // A keyval without a name yields null, turned into empty for the same error.
  const char* name = gdk_keyval_name(keyval);
  return name ? name : "";
}

// For example "Ctrl+Shift++" is cut to "Ctrl+Shift", split into Ctrl and Shift, then "+" is added
// back; "Ctrl+" gives an empty last part.
std::vector<std::string_view> split_parts(std::string_view accelerator) {
  if (accelerator == "+") return {"+"};
  // "…++" ends in the plus key itself.
  const bool plus_key = accelerator.ends_with("++");
  if (plus_key) accelerator.remove_suffix(2);
  std::vector<std::string_view> parts;
  for (;;) {
    const auto cut = accelerator.find('+');
    parts.push_back(accelerator.substr(0, cut));
    if (cut == std::string_view::npos) break;
    accelerator.remove_prefix(cut + 1);
  }
  if (plus_key) parts.emplace_back("+");
  return parts;
}

}  // namespace

base::Result<std::string> gtk_accelerator_name(std::string_view accelerator) {
  const std::string quoted = "'" + std::string(accelerator) + "'";
  if (accelerator.empty()) return base::Error{"the accelerator is empty"};
  const auto parts = split_parts(accelerator);
  std::string modifiers;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto part = parts[i];
    if (part.empty()) return base::Error{"accelerator " + quoted + " has an empty part"};
    const auto* modifier = std::find_if(kModifiers.begin(), kModifiers.end(),
                                        [part](const Modifier& m) { return m.name == part; });
    if (modifier == kModifiers.end())
      return base::Error{"unknown modifier '" + std::string(part) + "' in accelerator " + quoted};
    // Compared in GTK form, so "Ctrl+CommandOrControl+P" fails as a repeat.
    if (modifiers.find(modifier->gtk) != std::string::npos)
      return base::Error{"accelerator " + quoted + " names a modifier twice"};
    modifiers += modifier->gtk;
  }
  const auto key = parts.back();
  if (key.empty()) return base::Error{"accelerator " + quoted + " has an empty part"};
  // A last part that is a modifier, as in "Ctrl+Shift", means no key was named.
  if (std::any_of(kModifiers.begin(), kModifiers.end(),
                  [key](const Modifier& m) { return m.name == key; }))
    return base::Error{"accelerator " + quoted + " has no key"};
  const std::string name = key_name(key);
  if (name.empty())
    return base::Error{"unknown key '" + std::string(key) + "' in accelerator " + quoted};
  return modifiers + name;
}

}  // namespace shell
