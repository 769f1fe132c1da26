/*
 * Keeps crash reports and two marker files under the data folder: an opt-in flag whose presence
 * alone enables reporting, and a running mark that tells the next start whether this run ended
 * without clearing it. Reports are text files named by the milliseconds of their creation, each
 * written whole through base::write_file_atomically with a header, details and a size cap. After
 * each successful write the folder is pruned to the newest kReportsKept reports, using the same
 * sorted listing that the commands read.
 */
#include "crash/store.h"

#include <algorithm>
#include <chrono>

#include "base/atomic_write.h"

namespace crash {
namespace {

#if defined(_WIN32)
constexpr std::string_view kSystemName = "windows";
#elif defined(__APPLE__)
constexpr std::string_view kSystemName = "macos";
#else
constexpr std::string_view kSystemName = "linux";
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kArchitecture = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view kArchitecture = "aarch64";
#else
constexpr std::string_view kArchitecture = "unknown";
#endif

std::string now_milliseconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before the epoch gives "0" rather than a negative name.
  return std::to_string(std::max<std::int64_t>(ms, 0));
}

}  // namespace

std::filesystem::path opt_in_flag(const std::filesystem::path& data_folder) {
  return data_folder / "crash-reports.on";
}

std::filesystem::path reports_folder(const std::filesystem::path& data_folder) {
  return data_folder / "crash-reports";
}

bool opted_in(const std::filesystem::path& data_folder) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link still counts as opted in; a failed
  // lookup gives a not-found status and so false.
  return std::filesystem::exists(std::filesystem::symlink_status(opt_in_flag(data_folder), error));
}

namespace {
std::filesystem::path running_mark(const std::filesystem::path& data_folder) {
  return data_folder / "running";
}
}  // namespace

// Answers whether the mark was already there, then recreates it; a write failure is dropped, so
// the answer still reflects the earlier run.
bool mark_running(const std::filesystem::path& data_folder) {
  std::error_code error;
  const bool was_running =
      std::filesystem::exists(std::filesystem::symlink_status(running_mark(data_folder), error));
  // Start-up never creates the data folder: a first run, before its library
  // exists, goes unmarked.
  if (std::filesystem::is_directory(data_folder, error))
    static_cast<void>(base::write_file_atomically(running_mark(data_folder), ""));
  return was_running;
}

void clear_running_mark(const std::filesystem::path& data_folder) {
  std::error_code ignored;
  std::filesystem::remove(running_mark(data_folder), ignored);
}

std::error_code set_reports_enabled(const std::filesystem::path& data_folder, bool enabled) {
  std::error_code error;
  if (enabled) {
    std::filesystem::create_directories(data_folder, error);
    // The folder is created first because the flag file lives inside it.
    return error ? error : base::write_file_atomically(opt_in_flag(data_folder), "1");
  }
  // Turning reports off deletes every stored report; a failure there is dropped, and only a failed
  // removal of the flag is answered, with an already missing flag counting as success.
  std::filesystem::remove_all(reports_folder(data_folder), error);
  error.clear();
  std::filesystem::remove(opt_in_flag(data_folder), error);
  return error;
}

// For example, name "App" with an empty version gives "App ?\nSystem: linux x86_64\nKind:
// crash\n\n".
std::string report_header(const Product& product, std::string_view kind) {
  std::string header = product.name;
  header += " ";
  header += product.version.empty() ? "?" : product.version;
  header += "\nSystem: ";
  header += kSystemName;
  header += " ";
  header += kArchitecture;
  header += "\nKind: ";
  header += kind;
  header += "\n\n";
  return header;
}

std::string cap_report(std::string content) {
  if (content.size() <= kReportByteCap) return content;
  std::size_t cut = kReportByteCap;
  while (cut > 0 && (static_cast<unsigned char>(content[cut]) & 0xC0) == 0x80) --cut;
  content.resize(cut);
  content += kCutMark;
  return content;
}

std::error_code write_crash_report(const std::filesystem::path& data_folder, const Product& product,
                                   std::string_view kind, std::string_view details) {
  const auto folder = reports_folder(data_folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error;

  // Leftover scratch files from interrupted writes are cleared before a new one is started in the
  // same folder.
  base::remove_stale_temporaries(folder);
  const auto path = folder / (now_milliseconds() + ".txt");
  std::string content = report_header(product, kind);
  content += details;
  // Through a scratch file like every other file: a full disk must not leave
  // an empty or cut report that the next start would offer.
  const auto failure = base::write_file_atomically(path, cap_report(std::move(content)));
  if (failure) return failure;
  // Pruning runs only after a successful write, so a failed write never costs an older report.
  prune_crash_reports(data_folder);
  return {};
}

std::vector<std::filesystem::path> list_crash_reports(const std::filesystem::path& data_folder) {
  std::vector<std::filesystem::path> reports;
  std::error_code error;
  std::filesystem::directory_iterator entries(reports_folder(data_folder), error);
  if (error) return reports;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    // An iteration error ends the listing with whatever was gathered so far.
    if (error) break;
    const auto name = entries->path().filename().u8string();
    if (!is_report_name({reinterpret_cast<const char*>(name.data()), name.size()})) continue;
    // An empty file is no report (one an older version left when the disk was full).
    std::error_code unreadable;
    // On error file_size answers -1, not 0, so the error code is checked separately.
    if (entries->file_size(unreadable) == 0 || unreadable) continue;
    reports.push_back(entries->path());
  }
  std::sort(reports.begin(), reports.end());
  return reports;
}

void prune_crash_reports(const std::filesystem::path& data_folder) {
  const auto reports = list_crash_reports(data_folder);
  if (reports.size() <= kReportsKept) return;
  std::error_code ignored;
  // The listing is sorted with the oldest first, so everything before the last kReportsKept
  // entries is removed; each failed removal is ignored.
  std::for_each(reports.begin(), reports.end() - kReportsKept,
                [&](const auto& report) { std::filesystem::remove(report, ignored); });
}

}  // namespace crash
