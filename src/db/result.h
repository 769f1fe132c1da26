#pragma once
#include "ipc/result.h"

namespace db {
using ipc::Error;
using ipc::Result;
using ipc::Status;
using ipc::success;
}  // namespace db
