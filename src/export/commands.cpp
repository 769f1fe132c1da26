#include "export/commands.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_write.h"
#include "export/folder_export.h"
#include "ipc/record.h"

namespace file_export {
namespace {

// The file a single export writes: a whole path of the user's choosing, as
// the save dialog gives it. A relative one would land in whatever folder the
// program runs in, and a U+FFFD or control character means the name was
// damaged on its way (a lone surrogate of the interface's text reads as U+FFFD).
std::filesystem::path export_path(const ipc::Args& args) {
  auto path = args.path("path");  // refuses a NUL first, by its own name
  const std::string text = args.text("path");
  const bool damaged = text.find("\xEF\xBF\xBD") != std::string::npos ||
                       std::any_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (damaged) throw ipc::ArgumentError("write_text_file: argument 'path' is not valid text");
  if (!path.is_absolute())
    throw ipc::ArgumentError("write_text_file: argument 'path' must be an absolute path");
  return path;
}

std::vector<ExportFile> export_file_list(const ipc::Args& args) {
  std::vector<ExportFile> files;
  for (const auto& entry : ipc::Record::of(args).records("files")) {
    files.push_back({entry.text("name"), entry.text("contents")});
  }
  return files;
}

// The file names earlier parts of the same export wrote (optional).
std::vector<std::string> taken_names(const ipc::Args& args) {
  const auto record = ipc::Record::of(args);
  return record.find_value("taken") ? record.texts("taken") : std::vector<std::string>();
}

}  // namespace

void register_commands(ipc::Router& router, ipc::BlockingPool& pool) {
  router.add("write_text_file", [&pool](const ipc::Args& args, const ipc::Reply& reply) {
    auto path = export_path(args);
    auto contents = args.text("contents");
    pool.submit([path = std::move(path), contents = std::move(contents), reply] {
      base::remove_stale_temporaries(path.parent_path());
      if (const auto error = base::write_file_atomically(path, contents, base::Existing::replace,
                                                         base::NewFile::usual)) {
        reply.fail(error.message());
      } else {
        reply.ok();
      }
    });
  });

  router.add("export_scripts", [&pool](const ipc::Args& args, const ipc::Reply& reply) {
    auto dir = args.path("dir");
    auto ext = args.text("ext");
    auto files = export_file_list(args);
    auto taken = taken_names(args);
    pool.submit([dir = std::move(dir), ext = std::move(ext), files = std::move(files),
                 taken = std::move(taken), reply] {
      auto done = export_files(dir, ext, files, taken);
      if (!done.ok()) return reply.fail(done.error());
      ipc::Json failed = ipc::Json::array();
      for (const auto& file : done.value().failed)
        failed.push_back({{"name", file.name}, {"error", file.error}});
      reply.ok({{"written", done.value().written}, {"failed", std::move(failed)}});
    });
  });
}

}  // namespace file_export
