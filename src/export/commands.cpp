#include "export/commands.h"

#include <string>
#include <vector>

#include "export/atomic_write.h"
#include "export/folder_export.h"
#include "ipc/record.h"

namespace file_export {
namespace {

std::vector<ExportFile> export_file_list(const ipc::Args& args) {
  std::vector<ExportFile> files;
  for (const auto& entry : ipc::Record::of(args).records("files")) {
    files.push_back({entry.text("name"), entry.text("contents")});
  }
  return files;
}

}  // namespace

void register_commands(ipc::Router& router, ipc::BlockingPool& pool) {
  router.add("write_text_file", [&pool](const ipc::Args& args, const ipc::Reply& reply) {
    std::filesystem::path path = args.text("path");
    auto contents = args.text("contents");
    pool.submit([path = std::move(path), contents = std::move(contents), reply] {
      if (const auto error = write_file_atomically(path, contents)) {
        reply.fail(error.message());
      } else {
        reply.ok();
      }
    });
  });

  router.add("export_scripts", [&pool](const ipc::Args& args, const ipc::Reply& reply) {
    std::filesystem::path dir = args.text("dir");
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
