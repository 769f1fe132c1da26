/*
 * Every copy of a Reply shares one State. Its atomic flag lets only the first answer, from any
 * thread, reach the completion.
 */
#include "ipc/reply.h"

#include <atomic>

namespace ipc {

struct Reply::State {
  Completion completion;
  std::atomic<bool> done{false};

  void complete(bool ok, Json value) {
    if (done.exchange(true)) return;
    if (completion) completion(ok, std::move(value));
  }
  // This runs when the last copy is dropped; once an answer was given, done is already set and
  // nothing is sent.
  ~State() { complete(false, "command ended without an answer"); }
};

Reply::Reply(Completion completion) : state_(std::make_shared<State>()) {
  state_->completion = std::move(completion);
}

void Reply::ok(Json value) const { state_->complete(true, std::move(value)); }

void Reply::fail(std::string text) const { state_->complete(false, Json(std::move(text))); }

bool Reply::answered() const { return state_->done.load(); }

}  // namespace ipc
