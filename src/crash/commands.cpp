/*
 * Registers the six crash_* commands on the router, each one a closure over a pointer to the
 * shared Settings, so every call sees the data folder and flags as they are at that moment. The
 * commands hand the file work to the store functions (opt-in flag, report listing, report writing)
 * and turn their failures into the reply text. Every command that touches disk first checks that a
 * data folder is set.
 */
#include "crash/commands.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "crash/store.h"

namespace crash {
namespace {

constexpr const char* kNoDataFolder = "no data folder";

// An id must be 1 to 23 ASCII digits, the form of a report's file stem: "1700000000000" passes,
// while "", "12a" and "../x" are refused before any path is built from it.
bool is_report_id(std::string_view id) {
  return !id.empty() && id.size() <= 23 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The UTF-16 buffer has one unit per input byte, which is always enough, so any failure status
// comes from malformed UTF-8, not from a short buffer.
bool is_utf8(const std::string& text) {
  std::u16string ignored(text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(ignored.data(), static_cast<int32_t>(ignored.size()), nullptr, text.data(),
                static_cast<int32_t>(text.size()), &status);
  return U_SUCCESS(status);
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Unopenable, unreadable and non-UTF-8 files all answer nothing, so the caller cannot tell them
  // apart.
  if (in.bad() || !in.is_open() || !is_utf8(text)) return std::nullopt;
  return text;
}

ipc::Json newest_report(const std::filesystem::path& data_folder) {
  const auto reports = list_crash_reports(data_folder);
  // The listing is sorted and skips empty files; the last entry is taken as the newest, and null
  // is answered when there is none or it cannot be read.
  if (reports.empty()) return nullptr;
  const auto text = read_text(reports.back());
  if (!text) return nullptr;
  return {{"id", reports.back().stem().string()}, {"text", *text}};
}

}  // namespace

void register_commands(ipc::Router& router, const Settings& settings) {
  const auto* process = &settings;

  router.add("crash_enabled", [process](const ipc::Args&, const ipc::Reply& reply) {
    reply.ok(process->data_folder && opted_in(*process->data_folder));
  });

  router.add("crash_set_enabled", [process](const ipc::Args& args, const ipc::Reply& reply) {
    const bool enabled = args.flag("enabled");
    // The flag is read before the folder check, so a missing folder fails even when enabling was
    // not asked for.
    if (!process->data_folder) return reply.fail(kNoDataFolder);
    if (const auto error = set_reports_enabled(*process->data_folder, enabled))
      return reply.fail(error.message());
    reply.ok();
  });

  router.add("crash_pending", [process](const ipc::Args&, const ipc::Reply& reply) {
    reply.ok(process->data_folder ? newest_report(*process->data_folder) : nullptr);
  });

  router.add("crash_discard", [process](const ipc::Args& args, const ipc::Reply& reply) {
    const auto id = args.text("id");
    if (!is_report_id(id)) return reply.fail("bad id");
    if (!process->data_folder) return reply.fail(kNoDataFolder);
    std::error_code error;
    // Removing a report that is already gone is no error, so discarding the same id twice answers
    // ok both times.
    std::filesystem::remove(reports_folder(*process->data_folder) / (id + ".txt"), error);
    if (error) return reply.fail(error.message());
    reply.ok();
  });

  router.add("crash_last_run_abnormal", [process](const ipc::Args&, const ipc::Reply& reply) {
    reply.ok(process->last_run_ended_abnormally);
  });

  router.add("crash_record", [process](const ipc::Args& args, const ipc::Reply& reply) {
    const auto details = args.text("details");
    // Without a data folder or opt-in, nothing is written, but the command still answers ok.
    if (process->data_folder && opted_in(*process->data_folder)) {
      const auto error =
          write_crash_report(*process->data_folder, process->product, kInterfaceErrorKind, details);
      if (error) return reply.fail(error.message());
    }
    reply.ok();
  });
}

}  // namespace crash
