#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "crash/settings.h"

// The crash report store inside the data folder: the opt-in flag
// "crash-reports.on" and the folder "crash-reports" of "<milliseconds>.txt"
// reports, newest five kept, each capped in size.
namespace crash {

inline constexpr std::string_view kInterfaceErrorKind = "interface error";
inline constexpr std::string_view kCoreFailureKind = "crash";
inline constexpr std::size_t kReportByteCap = 12'000;
inline constexpr std::string_view kCutMark = "\n\u2026(cut)";
inline constexpr std::size_t kReportsKept = 5;

std::filesystem::path opt_in_flag(const std::filesystem::path& data_folder);
std::filesystem::path reports_folder(const std::filesystem::path& data_folder);

// True when anything exists at the opt-in flag's path.
bool opted_in(const std::filesystem::path& data_folder);

// The mark "running" a program keeps in the data folder from its start until
// it has ended cleanly. mark_running() answers whether the mark was already
// there (the run before ended abnormally: a crash, a kill, a power cut) and
// leaves it there for this run; failures count as a clean run before. A
// missing data folder is left missing (and the run unmarked).
bool mark_running(const std::filesystem::path& data_folder);
void clear_running_mark(const std::filesystem::path& data_folder);

// On: creates the data folder when missing and writes the flag holding "1".
// Off: deletes every report (ignoring failures), then the flag.
std::error_code set_reports_enabled(const std::filesystem::path& data_folder, bool enabled);

// A report's file name: "txt" as the extension exactly, after a dot that is
// not the name's first character. Allocates nothing (the crash hook uses it).
constexpr bool is_report_name(std::string_view name) {
  return name.size() > 4 && name.ends_with(".txt");
}

// The four lines in front of every report's details.
std::string report_header(const Product& product, std::string_view kind);

// Cuts content longer than the cap at the last character boundary at or
// before the cap and marks the cut.
std::string cap_report(std::string content);

// Writes one report named by the current millisecond, then keeps only the
// newest reports. Answers the system error that stopped it.
std::error_code write_crash_report(const std::filesystem::path& data_folder, const Product& product,
                                   std::string_view kind, std::string_view details);

// The stored reports, sorted (oldest first); an unreadable folder is empty
// and an empty file is no report.
std::vector<std::filesystem::path> list_crash_reports(const std::filesystem::path& data_folder);

// Deletes all but the newest kept reports, ignoring failures.
void prune_crash_reports(const std::filesystem::path& data_folder);

}  // namespace crash
