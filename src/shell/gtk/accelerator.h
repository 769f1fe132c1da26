#pragma once
#include <string>
#include <string_view>

#include "base/result.h"

namespace shell {

// The interface's accelerator text as a GTK accelerator name.
//
// The text is the combo's parts joined by "+", modifiers first
// ("CommandOrControl" or "Ctrl", "Alt", "Shift"), then one key: a key value
// of a keyboard event ("ArrowUp", "PageDown", "F9", "Space") or the single
// character the key produces ("P", "=", "Ñ"). A trailing "++" is the plus key.
//   "CommandOrControl+Alt+ArrowUp" -> "<Control><Alt>Up"
//   "CommandOrControl+Shift++"     -> "<Control><Shift>plus"
// Fails with a text naming the accelerator for an empty part, a repeated or
// unknown modifier, a missing key or a key name GTK has no key for.
base::Result<std::string> gtk_accelerator_name(std::string_view accelerator);

}  // namespace shell
