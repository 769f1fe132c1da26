#include "voice/in_child.h"

#ifdef _WIN32

namespace voice {

// Windows has no fork; the providers used there report their faults as values.
bool succeeds_in_child(const std::function<bool()>& attempt, std::chrono::milliseconds) {
  return attempt();
}

}  // namespace voice

#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace voice {

namespace {

// Both ends of a pipe, closed with the object.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return read >= 0; }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Waits until the child's end of `pipe` closes, which it does by ending
// whichever way; false when `limit` passed first.
bool ended_within(int read_end, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watch{read_end, POLLIN, 0};
    const int ready = poll(&watch, 1, static_cast<int>(left.count()));
    if (ready > 0) {
      char byte;
      if (::read(read_end, &byte, 1) <= 0) return true;  // end of file: the child is gone
    } else if (ready < 0 && errno != EINTR) {
      return false;
    }
  }
}

}  // namespace

bool succeeds_in_child(const std::function<bool()>& attempt, std::chrono::milliseconds limit) {
  Pipe lifeline;
  if (!lifeline.ok()) return false;
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    lifeline.close_read();
    // Not outliving the program, even if it is killed while this runs.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(3);
    // A fault in here is expected and answered; the program's own fatal-signal
    // handlers (the crash reporter) must not record it as the program's crash.
    for (const int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(fatal, SIG_DFL);
    _exit(attempt() ? 0 : 1);  // no exit handlers, no flushing of the program's buffers
  }
  lifeline.close_write();
  const bool ended = ended_within(lifeline.read, limit);
  if (!ended) kill(child, SIGKILL);
  // Only a status this call collected counts: a child reaped elsewhere (a
  // library's own waitpid(-1)) proves nothing.
  int status = 0;
  pid_t reaped = -1;
  do {
    reaped = waitpid(child, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  return ended && reaped == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace voice

#endif
