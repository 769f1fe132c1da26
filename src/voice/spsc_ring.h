#pragma once
// A fixed ring of preallocated slots between exactly one producer thread and
// one consumer thread. Neither side ever waits, locks or allocates, so the
// producer may be a real-time audio callback.
#include <array>
#include <atomic>
#include <cstddef>

namespace voice {

template <class T, std::size_t Capacity>
class SpscRing {
  static_assert(Capacity > 0);
  static_assert(std::atomic<std::size_t>::is_always_lock_free);

 public:
  // Producer: the slot to fill next, or null when every slot is in use.
  T* claim() noexcept {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == Capacity) return nullptr;
    return &slots_[head % Capacity];
  }
  // Producer: hands the claimed slot to the consumer.
  void publish() noexcept {
    head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // Consumer: the oldest published slot, or null when there is none.
  T* front() noexcept {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (head_.load(std::memory_order_acquire) == tail) return nullptr;
    return &slots_[tail % Capacity];
  }
  // Consumer: gives the front slot back to the producer.
  void pop() noexcept {
    tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  // Every slot, for preparing them while neither side runs.
  std::array<T, Capacity>& slots() noexcept { return slots_; }

 private:
  std::array<T, Capacity> slots_{};
  // Counters only grow; head - tail is the number of published slots. Each
  // sits on its own cache line so the two threads do not share one.
  alignas(64) std::atomic<std::size_t> head_{0};  // written by the producer only
  alignas(64) std::atomic<std::size_t> tail_{0};  // written by the consumer only
};

}  // namespace voice
