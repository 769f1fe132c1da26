#pragma once
#include "ipc/blocking_pool.h"
#include "ipc/router.h"

namespace file_export {

// Registers the file export commands (see app/command_table.h). Arguments are
// checked on the dispatching thread; the file work runs on `pool`, which must
// outlive the router.
void register_commands(ipc::Router& router, ipc::BlockingPool& pool);

}  // namespace file_export
