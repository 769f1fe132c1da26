#pragma once
#include "ipc/result.h"

namespace voice {
using ipc::Error;
using ipc::Result;
}  // namespace voice
