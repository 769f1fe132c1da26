#include "ipc/blocking_pool.h"

#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace ipc {

namespace {

// Lowers the calling thread's priority; a failure leaves it as it was.
void lower_own_priority() {
#ifdef _WIN32
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
  // On Linux the nice value belongs to each thread, named by its thread id;
  // raising it needs no privilege.
  constexpr int kBackgroundNiceSteps = 10;
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno == 0) setpriority(PRIO_PROCESS, thread, nice + kBackgroundNiceSteps);
#endif
}

}  // namespace

BlockingPool::BlockingPool(std::size_t threads, Priority priority) {
  if (threads == 0) threads = 1;
  for (std::size_t i = 0; i < threads; ++i) {
    threads_.emplace_back([this, priority] { run(priority); });
  }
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

void BlockingPool::run(Priority priority) {
  if (priority == Priority::background) lower_own_priority();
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
