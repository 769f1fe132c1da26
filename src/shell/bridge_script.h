#pragma once
#include <string>
#include <string_view>

namespace shell {

// The command channel lives in a script world of its own: page script cannot
// see its message handler, its key or its functions, and cannot change the
// built-ins it relies on (JSON, Promise, DOM methods), since every world has
// its own. The page world gets only window.__SHELL__, whose calls reach the
// channel world as DOM events on the document; the channel world adds the
// key and posts them to the core.
inline constexpr std::string_view kChannelWorld = "stelvane-channel";
inline constexpr std::string_view kChannelHandlerName = "stelvane-channel";

// A handler of the page world under the name the channel once had there: it
// refuses every message, so page script that posts by hand gets a clear
// answer instead of a missing handler.
inline constexpr std::string_view kRefusingHandlerName = "stelvane";

// The document-start script of one window's page world: defines the frozen
// window.__SHELL__ and nothing else. It holds no key.
std::string shell_script(std::string_view window_label);

// The document-start script of the channel world. `key` is the process's
// channel key; only this world ever holds it.
std::string channel_script(std::string_view key);

}  // namespace shell
