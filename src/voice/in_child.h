#pragma once
// Runs a risky call where a fault of a library cannot end the program: in a
// short-lived copy of this process.
#include <chrono>
#include <functional>

namespace voice {

// True when `attempt` returned true in a forked copy of this process. A crash,
// an exit() of the library's own or a hang beyond `limit` in there ends only
// the copy and counts as false. The copy must only use what a child of a
// threaded process may: memory allocation and files, no locks of other threads.
bool succeeds_in_child(const std::function<bool()>& attempt, std::chrono::milliseconds limit);

}  // namespace voice
