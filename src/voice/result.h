#pragma once
#include "base/result.h"

namespace voice {
using base::Error;
using base::Result;
}  // namespace voice
