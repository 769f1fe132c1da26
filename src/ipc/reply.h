#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ipc/json.h"

namespace ipc {

// The answer to one command. Copyable and callable from any thread: the
// completion it wraps marshals to wherever the caller is waiting (for the
// shell, the GTK main thread). Only the first ok()/fail() counts; a Reply
// dropped without an answer fails with "command ended without an answer",
// so a caller never waits forever.
class Reply {
 public:
  using Completion = std::function<void(bool ok, Json value)>;

  explicit Reply(Completion completion);

  void ok(Json value = nullptr) const;
  void fail(std::string text) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ipc
