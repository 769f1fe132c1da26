#pragma once
#include "base/result.h"

namespace db {
using base::Error;
using base::Result;
using base::Status;
using base::success;
}  // namespace db
