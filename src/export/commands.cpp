#include "export/commands.h"

#include <string>
#include <vector>

#include "export/atomic_write.h"
#include "export/folder_export.h"

namespace file_export {
namespace {

std::string text_field(const ipc::Args& args, const ipc::Json& record, const std::string& path,
                       const char* key) {
  const auto found = record.find(key);
  if (found == record.end()) args.fail(path + "." + key, "is missing");
  if (!found->is_string()) {
    args.fail(path + "." + key, "must be a text, got " + std::string(ipc::json_type_name(*found)));
  }
  return found->get<std::string>();
}

std::vector<ExportFile> export_file_list(const ipc::Args& args) {
  const auto& list = args.array("files");
  std::vector<ExportFile> files;
  files.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto path = "files[" + std::to_string(i) + "]";
    const auto& entry = list[i];
    if (!entry.is_object())
      args.fail(path, "must be a record, got " + std::string(ipc::json_type_name(entry)));
    files.push_back(
        {text_field(args, entry, path, "name"), text_field(args, entry, path, "contents")});
  }
  return files;
}

}  // namespace

void register_commands(ipc::Router& router, ipc::BlockingPool& pool) {
  router.add("write_text_file", [&pool](const ipc::Args& args, const ipc::Reply& reply) {
    auto path = args.path("path");
    auto contents = args.text("contents");
    pool.submit([path = std::move(path), contents = std::move(contents), reply] {
      remove_stale_temporaries(path.has_parent_path() ? path.parent_path() : ".");
      if (const auto error = write_file_atomically(path, contents)) {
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
    pool.submit([dir = std::move(dir), ext = std::move(ext), files = std::move(files), reply] {
      if (const auto failure = export_files(dir, ext, files)) {
        reply.fail(*failure);
      } else {
        reply.ok(files.size());
      }
    });
  });
}

}  // namespace file_export
