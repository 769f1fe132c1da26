#pragma once
// A counting semaphore whose post() is lock-free and async-signal-safe, so a
// real-time audio callback may wake a waiting thread.
#include <chrono>

#ifdef _WIN32
#include <semaphore>
#else
#include <semaphore.h>
#endif

namespace voice {

class Semaphore {
 public:
  Semaphore();
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void post() noexcept;
  void wait() noexcept;
  // False when no count arrived within `limit`.
  bool wait_for(std::chrono::milliseconds limit) noexcept;

 private:
#ifdef _WIN32
  std::counting_semaphore<> count_{0};
#else
  sem_t count_;
#endif
};

}  // namespace voice
