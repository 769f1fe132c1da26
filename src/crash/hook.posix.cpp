#include "crash/hook.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "base/atomic_write.h"
#include "base/fd.h"
#include "crash/number_text.h"
#include "crash/store.h"
#include "crash/uncaught.h"

// Everything a signal handler touches is prepared at install time in fixed
// buffers; the handler itself only calls async-signal-safe functions
// (fstatat, mkdir, open, flock, fallocate, xattr calls, write, pread,
// ftruncate, fsync, close, rename, getdents64, unlink)
// and formats numbers by hand.
namespace crash {
namespace {

using base::mark_scratch;
using base::UniqueFd;
using base::unmark_scratch;
using base::write_all;

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
constexpr std::size_t kPathBytes = 4096;

// A fixed-size text that can be filled outside a handler and read inside one.
template <std::size_t N>
struct FixedText {
  std::array<char, N> bytes{};
  std::size_t size = 0;

  bool append(std::string_view text) {
    if (text.size() >= N - size) return false;
    std::memcpy(bytes.data() + size, text.data(), text.size());
    size += text.size();
    bytes[size] = '\0';
    return true;
  }
  const char* c_str() const { return bytes.data(); }
  std::string_view view() const { return {bytes.data(), size}; }
};

struct HookState {
  FixedText<kPathBytes> flag_path;
  FixedText<kPathBytes> reports_folder;
  FixedText<1024> header;
  std::array<struct sigaction, kFatalSignals.size()> previous{};
  std::terminate_handler previous_terminate = nullptr;
};

// Plain data with no destructor: it stays valid for failures during exit.
HookState g_state;
std::atomic<bool> g_installed{false};
// One report per process: an uncaught exception ends in abort(), whose
// SIGABRT must not write a second report.
std::atomic<bool> g_reported{false};

static_assert(std::atomic<bool>::is_always_lock_free);

std::uint64_t now_milliseconds() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

bool put(int fd, std::string_view text) { return write_all(fd, text.data(), text.size()) == 0; }

bool opt_in_present() {
  struct stat status {};
  return ::fstatat(AT_FDCWD, g_state.flag_path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// Applies the size cap to the report already written to `fd`. Answers false
// when the file could not be brought to its final form.
bool cap_open_report(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) return false;
  if (size <= static_cast<off_t>(kReportByteCap)) return ::ftruncate(fd, size) == 0;
  // A UTF-8 character has at most three continuation bytes.
  std::array<unsigned char, 4> tail{};
  const off_t tail_start = static_cast<off_t>(kReportByteCap) - 3;
  if (::pread(fd, tail.data(), tail.size(), tail_start) != static_cast<ssize_t>(tail.size()))
    return false;
  off_t cut = static_cast<off_t>(kReportByteCap);
  for (std::size_t i = tail.size() - 1; i > 0 && (tail[i] & 0xC0) == 0x80; --i) --cut;
  if (::ftruncate(fd, cut) != 0 || ::lseek(fd, cut, SEEK_SET) != cut) return false;
  return put(fd, kCutMark);
}

// The oldest report name in the folder, and how many reports there are.
int scan_reports(int folder_fd, FixedText<256>& oldest) {
  int count = 0;
  ::lseek(folder_fd, 0, SEEK_SET);
  alignas(dirent64) std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t filled = ::getdents64(folder_fd, buffer.data(), buffer.size());
    if (filled <= 0) return count;
    for (ssize_t offset = 0; offset < filled;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
      offset += entry->d_reclen;
      const std::string_view name(entry->d_name);
      if (!is_report_name(name)) continue;
      if (++count == 1 || name < oldest.view()) {
        oldest.size = 0;
        oldest.append(name);
      }
    }
  }
}

void prune_reports_in_handler() {
  const UniqueFd folder(::open(g_state.reports_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return;
  for (;;) {
    FixedText<256> oldest;
    if (scan_reports(folder.get(), oldest) <= static_cast<int>(kReportsKept)) return;
    if (::unlinkat(folder.get(), oldest.c_str(), 0) != 0) return;
  }
}

// Room for a whole report before anything is written: on a full disk the
// reservation fails and no report is started, and once it holds, the writes
// inside it cannot run out of space. (The backtrace is written by the C
// library, which does not say when a write fails.)
bool reserve_report_space(int fd) {
  constexpr off_t kReserved = static_cast<off_t>(kReportByteCap) + 4096;
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, kReserved) == 0 || errno == EOPNOTSUPP;
}

// Writes one core failure report: header, description, stack trace. Like
// every other file, it is written under a scratch name and renamed once
// whole, so a failed write never leaves a report behind.
void write_report(std::string_view description) {
  if (!opt_in_present()) return;
  ::mkdir(g_state.reports_folder.c_str(), 0777);

  const auto stem = NumberText(now_milliseconds(), 10);
  FixedText<kPathBytes + 32> path;
  FixedText<kPathBytes + 32> scratch;
  for (auto* text : {&path, &scratch}) {
    text->append(g_state.reports_folder.view());
    text->append("/");
    text->append(stem.view());
  }
  if (!path.append(".txt") || !scratch.append(".svp-tmp")) return;
  // Read and write: the size cap looks back at what was written.
  UniqueFd fd(::open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return;
  ::flock(fd.get(), LOCK_EX | LOCK_NB);
  mark_scratch(fd.get());

  bool whole = reserve_report_space(fd.get()) && put(fd.get(), g_state.header.view()) &&
               put(fd.get(), description) && put(fd.get(), "\n\nBacktrace:\n");
  if (whole) {
    std::array<void*, kMaxFrames> frames{};
    backtrace_symbols_fd(frames.data(), backtrace(frames.data(), kMaxFrames), fd.get());
    whole = cap_open_report(fd.get()) && ::fsync(fd.get()) == 0;
  }
  unmark_scratch(fd.get());
  whole = fd.close() == 0 && whole;
  if (!whole || ::rename(scratch.c_str(), path.c_str()) != 0) {
    ::unlink(scratch.c_str());
    return;
  }
  prune_reports_in_handler();
}

bool claim_report() { return !g_reported.exchange(true); }

std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

std::size_t signal_slot(int signal) {
  std::size_t slot = 0;
  while (slot + 1 < kFatalSignals.size() && kFatalSignals[slot] != signal) ++slot;
  return slot;
}

void on_fatal_signal(int signal, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (claim_report()) {
    FixedText<128> description;
    description.append("fatal signal ");
    description.append(signal_name(signal));
    if (info != nullptr && info->si_code > 0) {  // raised by the processor: the address is real
      description.append(" at address 0x");
      description.append(NumberText(reinterpret_cast<std::uintptr_t>(info->si_addr), 16).view());
    }
    write_report(description.view());
  }
  // Hand the failure on: the previous handler (or the default action) takes
  // it. A fault raised by the processor happens again when this handler
  // returns; a signal that was sent (abort, kill) is sent once more.
  ::sigaction(signal, &g_state.previous[signal_slot(signal)], nullptr);
  if (info == nullptr || info->si_code <= 0 || signal == SIGABRT) ::raise(signal);
  errno = saved_errno;
}

[[noreturn]] void on_terminate() {
  if (claim_report()) write_report(describe_uncaught_exception());
  if (g_state.previous_terminate != nullptr) g_state.previous_terminate();
  std::abort();
}

// A handler for a stack overflow on the main thread needs a stack of its own.
void install_alternate_stack() {
  static std::array<std::byte, std::size_t{64} * 1024> stack;
  stack_t alternate{};
  alternate.ss_sp = stack.data();
  alternate.ss_size = stack.size();
  ::sigaltstack(&alternate, nullptr);
}

bool prepare_state(const Settings& settings) {
  const auto& folder = *settings.data_folder;
  return g_state.flag_path.append(opt_in_flag(folder).native()) &&
         g_state.reports_folder.append(reports_folder(folder).native()) &&
         g_state.header.append(report_header(settings.product, kCoreFailureKind));
}

}  // namespace

void install_hook(const Settings& settings) {
  if (!settings.data_folder || g_installed.exchange(true)) return;
  if (!prepare_state(settings)) return;

  // The first backtrace() loads the unwinder, which allocates; do it now
  // rather than inside a handler.
  std::array<void*, 1> primer{};
  backtrace(primer.data(), static_cast<int>(primer.size()));
  install_alternate_stack();

  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t slot = 0; slot < kFatalSignals.size(); ++slot) {
    ::sigaction(kFatalSignals[slot], &action, &g_state.previous[slot]);
  }
  g_state.previous_terminate = std::set_terminate(on_terminate);
}

}  // namespace crash
