#include "ipc/blocking_pool.h"

#include <cstdio>
#include <exception>

namespace ipc {

BlockingPool::BlockingPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

BlockingPool::~BlockingPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void BlockingPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void BlockingPool::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // A task answers its own Reply; an escaping exception must not take the
    // pool (and the process) down with it.
    try {
      task();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "pool: task failed: %s\n", error.what());
    }
  }
}

}  // namespace ipc
