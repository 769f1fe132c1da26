#pragma once
// The bridge speaks JSON; the whole core uses nlohmann::json for it.
#include <nlohmann/json.hpp>

namespace ipc {
using Json = nlohmann::json;
}
