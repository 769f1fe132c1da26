#pragma once
#include <string>
#include <string_view>

namespace shell {

// Name of the engine's message handler the document-start script posts to.
inline constexpr std::string_view kMessageHandlerName = "stelvane";

// The document-start script of one window: defines the frozen
// window.__SHELL__ and nothing else. `key` is the process's channel key; a
// frame that did not get this script (another origin) cannot produce it.
std::string bridge_script(std::string_view window_label, std::string_view key);

}  // namespace shell
