// Installs the crash hook over a data folder and then fails in the way its
// second argument names, so tests can look at what a real crash leaves:
//   crash_child <data-folder> null|thread-null|throw|throw-long|abort|chained
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "crash/hook.h"

namespace {

const char* g_marker_path = nullptr;

// A handler that was there before the hook; it must still run after it.
#ifdef _WIN32
LONG WINAPI earlier_handler(EXCEPTION_POINTERS*) {
  const HANDLE file = CreateFileA(g_marker_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, "earlier handler ran\n", 20, &written, nullptr);
    CloseHandle(file);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}
void install_earlier_handler() { SetUnhandledExceptionFilter(earlier_handler); }
#else
void earlier_handler(int signal) {
  const int fd = ::open(g_marker_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    [[maybe_unused]] const auto written = ::write(fd, "earlier handler ran\n", 20);
    ::close(fd);
  }
  ::signal(signal, SIG_DFL);
}
void install_earlier_handler() { ::signal(SIGSEGV, earlier_handler); }
#endif

int* volatile g_nowhere = nullptr;

}  // namespace

// Exported, not inlined: the backtrace in the report names them. The write
// through null is the point, so the undefined-behaviour checker must let it
// reach the hook as a real fault.
extern "C" __attribute__((noinline, no_sanitize("undefined"))) void
crash_child_write_through_null() {
  *g_nowhere = 1;
}
extern "C" __attribute__((noinline)) void crash_child_throw(std::size_t length) {
  throw std::runtime_error(length == 0 ? std::string("script library went away")
                                       : std::string(length, 'x'));
}
extern "C" __attribute__((noinline)) void crash_child_abort() { std::abort(); }

#ifdef __SANITIZE_ADDRESS__
// This program exists to die of fatal signals: under AddressSanitizer the
// system's default action must stay the one the hook falls back to, not the
// sanitizer's own report-and-abort handler.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
#endif

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string folder = argv[1];
  const std::string_view mode = argv[2];

  const std::string marker = folder + "/earlier-handler-ran";
  g_marker_path = marker.c_str();
  if (mode == "chained") install_earlier_handler();

  crash::install_hook(crash::Settings{folder, {"Stelvane Prompter", "1.1.0"}});

  if (mode == "null" || mode == "chained") crash_child_write_through_null();
  if (mode == "thread-null") std::thread(crash_child_write_through_null).join();
  if (mode == "throw") crash_child_throw(0);
  if (mode == "throw-long") crash_child_throw(20'000);
  if (mode == "abort") crash_child_abort();
  return 3;
}
