/*
 * Registers three router commands that keep, list and discard unsaved editor texts as JSON files
 * named by script id in the data folder's "unsaved-edits". Each handler checks its arguments on
 * the calling thread and answers "no data folder" at once when there is none. Otherwise it hands
 * the file work to the blocking pool, whose job answers through its copy of the reply. Keeping
 * creates the folder and writes atomically; listing offers only files of the expected shape.
 */
#include "app/unsaved_edits.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>

#include "base/atomic_write.h"

namespace app {
namespace {

using ipc::Json;

constexpr const char* kNoDataFolder = "no data folder";
constexpr const char* kFileExtension = ".json";

// A script id names a file, so it must be a plain one: the interface's ids
// are UUIDs.
std::string script_id(const ipc::Args& args) {
  std::string id = args.text("script_id");
  // Only letters, digits and hyphens, at most 64: an id can hold no separator or dot, so it names
  // a file directly inside the folder.
  const bool plain =
      !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
      });
  if (!plain) args.fail("script_id", "must be 1 to 64 letters, digits or hyphens");
  return id;
}

std::filesystem::path folder_in(const std::filesystem::path& data_folder) {
  return data_folder / "unsaved-edits";
}

// Milliseconds since the Unix epoch, by the system clock.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A kept text, or nothing for a file that is not one (a stray or damaged file
// is left alone rather than offered).
std::optional<Json> read_kept(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Parsing without exceptions: empty or malformed text, including that of an unreadable file,
  // gives a discarded value, which fails is_object below.
  Json kept = Json::parse(text, nullptr, false);
  const bool valid = kept.is_object() && kept.value("script_id", Json()).is_string() &&
                     kept.value("title", Json()).is_string() &&
                     kept.value("body", Json()).is_string() &&
                     kept.value("kept_at", Json()).is_number_integer();
  if (!valid) return std::nullopt;
  return kept;
}

Json list_kept(const std::filesystem::path& folder) {
  Json kept = Json::array();
  std::error_code error;
  // The error_code overloads: a folder that does not exist yet ends the loop with an empty array,
  // and an error mid-way ends it with what was gathered.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    // Skips the atomic writer's ".svp-tmp" scratch files and any other stray file.
    if (it->path().extension() != kFileExtension) continue;
    if (auto one = read_kept(it->path())) kept.push_back(std::move(*one));
  }
  return kept;
}

}  // namespace

void register_unsaved_edit_commands(ipc::Router& router, ipc::BlockingPool& pool,
                                    std::optional<std::filesystem::path> data_folder) {
  // Computed once at registration and captured by value in each handler.
  const auto folder =
      data_folder ? std::optional(folder_in(*data_folder)) : std::optional<std::filesystem::path>();

  router.add("unsaved_keep", [&pool, folder](const ipc::Args& args, const ipc::Reply& reply) {
    // The arguments are checked before the data folder, so a bad script_id is reported even when
    // there is no folder.
    Json kept = {{"script_id", script_id(args)},
                 {"title", args.text("title")},
                 {"body", args.text("body")},
                 {"kept_at", now_ms()}};
    if (!folder) return reply.fail(kNoDataFolder);
    // The job holds its own copies of the folder, the text and the reply. Only the pool is held by
    // reference.
    pool.submit([folder = *folder, kept = std::move(kept), reply] {
      std::error_code error;
      std::filesystem::create_directories(folder, error);
      if (!error) {
        // For example, the id "abc-1" gives "unsaved-edits/abc-1.json", the same file for every
        // keep of that script.
        const auto file = folder / (kept["script_id"].get<std::string>() + kFileExtension);
        // With the default Existing::replace, an earlier text for the script is replaced; a new
        // file is made with NewFile::owner_only.
        error = base::write_file_atomically(file, kept.dump());
      }
      error ? reply.fail(error.message()) : reply.ok();
    });
  });

  router.add("unsaved_list", [&pool, folder](const ipc::Args&, const ipc::Reply& reply) {
    if (!folder) return reply.fail(kNoDataFolder);
    pool.submit([folder = *folder, reply] { reply.ok(list_kept(folder)); });
  });

  router.add("unsaved_discard", [&pool, folder](const ipc::Args& args, const ipc::Reply& reply) {
    std::string id = script_id(args);
    if (!folder) return reply.fail(kNoDataFolder);
    pool.submit([file = *folder / (id + kFileExtension), reply] {
      std::error_code error;
      // Removing a file that does not exist reports no error, so discarding a script with nothing
      // kept still answers ok.
      std::filesystem::remove(file, error);
      error ? reply.fail(error.message()) : reply.ok();
    });
  });
}

}  // namespace app
