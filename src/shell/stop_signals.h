#pragma once
#include <functional>
#include <vector>

namespace shell {

// The system asking the whole program to end: SIGTERM (logging out, shutting
// down: the session's processes are stopped with it), SIGINT (Ctrl+C) and
// SIGHUP (the session's terminal or leader gone). Each signal calls `on_stop`
// on the main thread, from the event loop, never inside a signal handler; a
// logout often sends two of them at once, so `on_stop` must treat a repeat as
// the same request. While the object lives these signals no longer end the
// process at once, and once it is gone they are ignored: the program is then
// on its way out, and a late signal must not cut its last steps short. Main
// thread only.
class StopSignals {
 public:
  explicit StopSignals(std::function<void()> on_stop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::function<void()> on_stop_;
  std::vector<unsigned> sources_;
};

}  // namespace shell
