#pragma once
#include <functional>
#include <memory>
#include <string>

namespace shell {

// The desktop session's own end, as its session manager on the session bus
// tells it (org.gnome.SessionManager: GNOME, Cinnamon, MATE, Budgie). The
// program registers there as a client. Asked whether the session may end, it
// agrees; told that the session ends, or that the client must stop, it calls
// `on_end` on the main thread. The session manager waits for the answer to
// an end until this object is destroyed, so the program's own close sequence
// runs first. Where no such session manager runs, nothing happens. Main
// thread only.
class SessionEnd {
 public:
  SessionEnd(const std::string& app_id, std::function<void()> on_end);
  ~SessionEnd();
  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace shell
