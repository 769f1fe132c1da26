#include "voice/in_child.h"

#include "voice/engine_sphinx.h"
#include "voice/engine_vosk.h"

namespace voice {
namespace {

// What the child does: the provider's own load, in the child's process.
bool loads_here(const ModelFiles& model) {
  switch (model.provider) {
    case Provider::pocketsphinx: return sphinx_decoder_builds(model.folder);
    case Provider::vosk: return vosk_model_loads(model.library, model.folder);
  }
  return false;
}

}  // namespace
}  // namespace voice

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "shell/process.h"
#include "shell/win/command_line.h"

namespace voice {
namespace {

//   <program> --voice-model-probe pocketsphinx <acoustic model folder>
//   <program> --voice-model-probe vosk <model folder> <library file>
constexpr std::string_view probe_argument = "--voice-model-probe";

std::wstring provider_name(Provider provider) {
  return provider == Provider::vosk ? L"vosk" : L"pocketsphinx";
}

std::optional<ModelFiles> probe_from(const std::vector<std::wstring>& words) {
  if (words.size() == 4 && words[2] == provider_name(Provider::pocketsphinx))
    return ModelFiles{Provider::pocketsphinx, words[3], {}};
  if (words.size() == 5 && words[2] == provider_name(Provider::vosk))
    return ModelFiles{Provider::vosk, words[3], words[4]};
  return std::nullopt;
}

// A handle closed with the object.
struct Handle {
  HANDLE value = nullptr;
  explicit Handle(HANDLE h) : value(h) {}
  ~Handle() {
    if (value) CloseHandle(value);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// A job that ends its processes when its last handle closes: the probe does
// not outlive the program, even if the program is ended while it waits.
HANDLE new_job_ending_with_owner() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

bool loads_in_child(const ModelFiles& model, std::chrono::milliseconds limit) {
  const auto program = shell::executable_path();
  if (!program) return false;
  std::vector<std::wstring> words = {program->wstring(),
                                     std::wstring(probe_argument.begin(), probe_argument.end()),
                                     provider_name(model.provider), model.folder.wstring()};
  if (model.provider == Provider::vosk) words.push_back(model.library.wstring());
  std::wstring line = shell::command_line(words);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &started)) {
    return false;
  }
  const Handle process(started.hProcess);
  const Handle job(new_job_ending_with_owner());
  if (job.value) AssignProcessToJobObject(job.value, process.value);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  const auto wait = static_cast<DWORD>(
      std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, INFINITE - 1));
  const bool ended = WaitForSingleObject(process.value, wait) == WAIT_OBJECT_0;
  if (!ended) {
    TerminateProcess(process.value, 1);
    WaitForSingleObject(process.value, INFINITE);
  }
  DWORD code = 1;
  return ended && GetExitCodeProcess(process.value, &code) && code == 0;
}

std::optional<int> answer_model_probe(int argc, char** argv) {
  if (argc < 2 || argv[1] != probe_argument) return std::nullopt;
  // A fault is the answer here: no dialog of the system's or of the C
  // runtime's (abort() in a program with windows) may hold the probe open.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  std::signal(SIGABRT, [](int) { std::_Exit(3); });
  // The paths from the wide command line: argv spells them in the ANSI code
  // page, which may not have their letters.
  const auto model = probe_from(shell::own_command_line());
  if (!model) return 2;
  return loads_here(*model) ? 0 : 1;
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

// The child is a forked copy: it must only use what a child of a threaded
// process may (memory allocation and files, no locks of other threads), which
// the providers' loaders keep to.
bool loads_in_child(const ModelFiles& model, std::chrono::milliseconds limit) {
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
    _exit(loads_here(model) ? 0 : 1);  // no exit handlers, no flushing of the program's buffers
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

// Copies of this process are forked: nothing starts it as a probe.
std::optional<int> answer_model_probe(int, char**) { return std::nullopt; }

}  // namespace voice

#endif
