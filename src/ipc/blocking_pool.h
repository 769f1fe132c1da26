#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ipc {

// A small pool for blocking work (file writes, model loading, network) so the
// dispatching thread never waits. Tasks run in submission order per worker;
// the destructor finishes queued tasks and joins.
class BlockingPool {
 public:
  // How a worker competes for the processor with the process's other threads.
  // `background` is for work nobody waits on while it runs, such as saving
  // what is being typed: on a machine with few cores it yields to the
  // threads that draw the window, and takes all that is idle.
  enum class Priority { normal, background };

  explicit BlockingPool(std::size_t threads = 2, Priority priority = Priority::normal);
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  void submit(std::function<void()> task);

 private:
  void run(Priority priority);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ipc
