#include "voice/semaphore.h"

#include <cerrno>
#include <ctime>

namespace voice {

#ifdef _WIN32

Semaphore::Semaphore() = default;
Semaphore::~Semaphore() = default;
void Semaphore::post() noexcept { count_.release(); }
void Semaphore::wait() noexcept { count_.acquire(); }
bool Semaphore::wait_for(std::chrono::milliseconds limit) noexcept {
  return count_.try_acquire_for(limit);
}

#else

// POSIX makes sem_post async-signal-safe; glibc's is one atomic update plus a
// futex wake only when a thread is waiting. sem_clockwait times out on the
// monotonic clock, so a clock change cannot stretch a wait.
Semaphore::Semaphore() { sem_init(&count_, 0, 0); }
Semaphore::~Semaphore() { sem_destroy(&count_); }

void Semaphore::post() noexcept { sem_post(&count_); }

void Semaphore::wait() noexcept {
  while (sem_wait(&count_) != 0 && errno == EINTR) {
  }
}

bool Semaphore::wait_for(std::chrono::milliseconds limit) noexcept {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  const auto ms = limit.count() < 0 ? 0 : limit.count();
  until.tv_sec += static_cast<time_t>(ms / 1000);
  until.tv_nsec += static_cast<long>(ms % 1000) * 1'000'000L;
  if (until.tv_nsec >= 1'000'000'000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1'000'000'000L;
  }
  for (;;) {
    if (sem_clockwait(&count_, CLOCK_MONOTONIC, &until) == 0) return true;
    if (errno != EINTR) return false;
  }
}

#endif

}  // namespace voice
