#pragma once
#include <string_view>

#include "ipc/json.h"

namespace ipc {

// Delivers a named event to every window that listens for it. emit() may be
// called from any thread; the implementation marshals to the UI thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace ipc
