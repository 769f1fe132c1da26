#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "crash/hook.h"
#include "crash/number_text.h"
#include "crash/store.h"
#include "crash/uncaught.h"

// A failure may leave the heap broken: everything the report needs is
// prepared at install time in fixed buffers, and the report is put together
// and written with Win32 file calls only.
namespace crash {
namespace {

constexpr int kMaxFrames = 64;
constexpr std::size_t kPathUnits = 4096;
constexpr DWORD kScratchMark = FILE_ATTRIBUTE_HIDDEN;  // as every scratch file of ours

template <class Char, std::size_t N>
struct FixedText {
  std::array<Char, N> units{};
  std::size_t size = 0;

  bool append(std::basic_string_view<Char> text) {
    if (text.size() >= N - size) return false;
    std::memcpy(units.data() + size, text.data(), text.size() * sizeof(Char));
    size += text.size();
    units[size] = Char{};
    return true;
  }
  const Char* c_str() const { return units.data(); }
  std::basic_string_view<Char> view() const { return {units.data(), size}; }
};

using WidePath = FixedText<wchar_t, kPathUnits>;
using Report = FixedText<char, kReportByteCap + 1024>;

struct HookState {
  WidePath flag_path;
  WidePath reports_folder;
  FixedText<char, 1024> header;
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
  std::terminate_handler previous_terminate = nullptr;
  void (*previous_abort)(int) = SIG_DFL;
  Report report;  // filled only by the one failure that claims the report
};

HookState g_state;
std::atomic<bool> g_installed{false};
// One report per process: an uncaught exception ends in abort(), which must
// not write a second one.
std::atomic<bool> g_reported{false};

bool claim_report() { return !g_reported.exchange(true); }

std::uint64_t now_milliseconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;  // 100 ns since 1601
  return ticks < kUnixEpochTicks ? 0 : (ticks - kUnixEpochTicks) / 10'000;
}

bool opt_in_present() {
  return GetFileAttributesW(g_state.flag_path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One line per frame: the address, and the module and offset when known, plus
// the exported function's name when the module exports one there.
void append_frame(Report& report, void* address) {
  report.append("  0x");
  report.append(NumberText(reinterpret_cast<std::uintptr_t>(address), 16).view());
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    report.append("\n");
    return;
  }
  std::array<char, MAX_PATH> name{};
  const DWORD length = GetModuleFileNameA(module, name.data(), static_cast<DWORD>(name.size()));
  std::string_view file(name.data(), length);
  file = file.substr(file.find_last_of("\\/") + 1);
  report.append(" ");
  report.append(file);
  report.append("+0x");
  report.append(NumberText(static_cast<std::uintptr_t>(static_cast<char*>(address) -
                                                       reinterpret_cast<char*>(module)),
                           16)
                    .view());
  std::array<char, sizeof(SYMBOL_INFO) + 256> buffer{};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer.data());
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = 255;
  DWORD64 displacement = 0;
  if (SymFromAddr(GetCurrentProcess(), reinterpret_cast<DWORD64>(address), &displacement, symbol)) {
    report.append(" (");
    report.append(std::string_view(symbol->Name, symbol->NameLen));
    report.append("+0x");
    report.append(NumberText(displacement, 16).view());
    report.append(")");
  }
  report.append("\n");
}

// Cuts an over-long report at a character boundary and marks the cut.
void cap(Report& report) {
  if (report.size <= kReportByteCap) return;
  std::size_t cut = kReportByteCap;
  while (cut > 0 && (static_cast<unsigned char>(report.units[cut]) & 0xC0) == 0x80) --cut;
  report.size = cut;
  report.append(kCutMark);
}

bool write_whole(HANDLE file, std::string_view text) {
  DWORD written = 0;
  return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

bool clear_scratch_mark(HANDLE file) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) return false;
  info.FileAttributes &= ~kScratchMark;
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

void prune_reports() {
  for (;;) {
    WidePath pattern;
    pattern.append(g_state.reports_folder.view());
    if (!pattern.append(L"\\*.txt")) return;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    std::size_t count = 0;
    FixedText<wchar_t, MAX_PATH> oldest;
    do {
      const std::wstring_view name(entry.cFileName);
      // The pattern also matches other cases of ".txt"; reports are lower case.
      if (!(name.size() > 4 && name.ends_with(L".txt"))) continue;
      if (++count == 1 || name < oldest.view()) {
        oldest.size = 0;
        oldest.append(name);
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    if (count <= kReportsKept) return;
    WidePath path;
    path.append(g_state.reports_folder.view());
    path.append(L"\\");
    if (!path.append(oldest.view()) || !DeleteFileW(path.c_str())) return;
  }
}

// Writes one core failure report (header, description, stack trace) under a
// scratch name and renames it once whole, so a failed write leaves nothing.
void write_report(std::string_view description, void* const* frames, int frame_count) {
  if (!opt_in_present()) return;
  CreateDirectoryW(g_state.reports_folder.c_str(), nullptr);

  Report& report = g_state.report;
  report.append(g_state.header.view());
  report.append(description);
  report.append("\n\nBacktrace:\n");
  for (int i = 0; i < frame_count; ++i) append_frame(report, frames[i]);
  cap(report);

  const auto stem = NumberText(now_milliseconds(), 10);
  WidePath path;
  WidePath scratch;
  for (auto* text : {&path, &scratch}) {
    text->append(g_state.reports_folder.view());
    text->append(L"\\");
    for (const char digit : stem.view()) {
      const auto unit = static_cast<wchar_t>(digit);
      text->append(std::wstring_view(&unit, 1));
    }
  }
  if (!path.append(L".txt") || !scratch.append(L".svp-tmp")) return;
  const HANDLE file = CreateFileW(scratch.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, kScratchMark, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const bool written =
      write_whole(file, report.view()) && FlushFileBuffers(file) && clear_scratch_mark(file);
  const bool whole = CloseHandle(file) && written;
  if (!whole || !MoveFileExW(scratch.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(scratch.c_str());
    return;
  }
  prune_reports();
}

void write_report_from_here(std::string_view description) {
  std::array<void*, kMaxFrames> frames{};
  const USHORT count = RtlCaptureStackBackTrace(1, kMaxFrames, frames.data(), nullptr);
  write_report(description, frames.data(), count);
}

std::string_view exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    default: return "exception";
  }
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* pointers) {
  if (claim_report()) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    FixedText<char, 160> description;
    description.append("unhandled exception 0x");
    description.append(NumberText(record.ExceptionCode, 16).view());
    description.append(" (");
    description.append(exception_name(record.ExceptionCode));
    description.append(")");
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
      description.append(" at address 0x");
      description.append(NumberText(record.ExceptionInformation[1], 16).view());
    }
    // The faulting instruction first, then the frames that led to it.
    std::array<void*, kMaxFrames> frames{};
    frames[0] = record.ExceptionAddress;
    const USHORT count = RtlCaptureStackBackTrace(0, kMaxFrames - 1, frames.data() + 1, nullptr);
    write_report(description.view(), frames.data(), count + 1);
  }
  // Hand the failure on: the earlier filter decides, or the system ends the
  // process as it would have.
  return g_state.previous_filter ? g_state.previous_filter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int signal) {
  if (claim_report()) write_report_from_here("fatal signal SIGABRT");
  std::signal(signal, g_state.previous_abort);
  std::raise(signal);
}

[[noreturn]] void on_terminate() {
  if (claim_report()) write_report_from_here(describe_uncaught_exception());
  if (g_state.previous_terminate != nullptr) g_state.previous_terminate();
  std::abort();
}

bool append_path(WidePath& text, const std::filesystem::path& path) {
  return text.append(std::wstring_view(path.native()));
}

bool prepare_state(const Settings& settings) {
  const auto& folder = *settings.data_folder;
  return append_path(g_state.flag_path, opt_in_flag(folder)) &&
         append_path(g_state.reports_folder, reports_folder(folder)) &&
         g_state.header.append(report_header(settings.product, kCoreFailureKind));
}

}  // namespace

void install_hook(const Settings& settings) {
  if (!settings.data_folder || g_installed.exchange(true)) return;
  if (!prepare_state(settings)) return;

  // Function names for the frames come from the modules' export tables (no
  // symbol files are shipped); loading them now keeps the handler simple.
  SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
  SymInitialize(GetCurrentProcess(), nullptr, TRUE);
  // A stack overflow leaves the handler no stack of its own unless some is kept.
  ULONG reserve = 64 * 1024;
  SetThreadStackGuarantee(&reserve);

  g_state.previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
  const auto previous_abort = std::signal(SIGABRT, on_abort);
  if (previous_abort != SIG_ERR) g_state.previous_abort = previous_abort;
  g_state.previous_terminate = std::set_terminate(on_terminate);
}

}  // namespace crash
