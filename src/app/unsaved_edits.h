#pragma once
// Text the editor could not save before the program ended (the library held
// locked by another program, say), kept as one file per script in the data
// folder's "unsaved-edits" so the next start can offer it back:
//   unsaved_keep {script_id, title, body}   writes it atomically
//   unsaved_list                             every kept text
//   unsaved_discard {script_id}              removes it
#include <filesystem>
#include <optional>

#include "ipc/blocking_pool.h"
#include "ipc/router.h"

namespace app {

// The files are written and read on `pool`, which must outlive the router.
// Without a data folder every command fails with "no data folder".
void register_unsaved_edit_commands(ipc::Router& router, ipc::BlockingPool& pool,
                                    std::optional<std::filesystem::path> data_folder);

}  // namespace app
