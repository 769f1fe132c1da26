#pragma once
// Microphone capture: the chosen input device, mixed to mono 16-bit samples
// at the device's own rate, cut into 50 ms chunks with their RMS level and
// handed to the voice worker through a bounded queue.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "voice/result.h"
#include "voice/semaphore.h"
#include "voice/spsc_ring.h"

namespace voice {

struct AudioChunk {
  std::vector<std::int16_t> samples;  // mono, at the capture rate
  float level = 0;                    // RMS of the mono values before conversion, full scale 1.0
};

// Capture callback -> worker: one sending thread, one receiving thread. The
// sender never waits, locks or allocates (chunks are copied into slots
// reserved beforehand): a chunk offered to a full queue is dropped, so older
// audio is kept and capture is never blocked. The receiver sleeps until a
// chunk or the close arrives.
class ChunkQueue {
 public:
  static constexpr std::size_t capacity = 64;  // 3.2 s of audio

  struct Timeout {};
  struct Closed {};
  using Received = std::variant<AudioChunk, Timeout, Closed>;

  // Sending end. reserve() runs before the first offer, while nothing is queued.
  void reserve(std::size_t samples);
  bool offer(const AudioChunk& chunk);  // false when dropped (full or closed)
  void close();                         // the sending end is gone
  std::uint64_t dropped() const {       // offers refused so far
    return dropped_.load(std::memory_order_relaxed);
  }

  // Receiving end.
  Received receive_for(std::chrono::milliseconds wait);  // Closed once closed and drained

 private:
  SpscRing<AudioChunk, capacity> ring_;
  Semaphore ready_;  // one count per published chunk, one for the close
  std::atomic<bool> closed_{false};
  std::atomic<std::uint64_t> dropped_{0};
};

// Turns interleaved float buffers into chunks of rate / 20 mono samples.
// Belongs to the capture callback's thread alone. Built before the stream
// starts, it reserves every buffer it needs, so push() never allocates.
//
// Every channel the device offers is opened (a microphone may sit on any
// input of a multi-input interface), so the mix averages, buffer by buffer,
// only the channels within 20 dB of the loudest one: the empty or merely
// hissing inputs beside the one in use would otherwise dilute its speech
// below the gate.
class Chunker {
 public:
  // More channels than this are cut to it (no device offers a microphone beyond them).
  static constexpr int max_channels = 64;

  Chunker(std::uint32_t rate, int channels, ChunkQueue& queue);

  void push(std::span<const float> interleaved);

 private:
  void add(double mono);
  // Marks in mixed_ the channels of this buffer that carry its sound; answers how many.
  int choose_mixed_channels(std::span<const float> interleaved);

  std::size_t chunk_size_;
  int channels_;
  ChunkQueue& queue_;
  AudioChunk current_;
  double sum_of_squares_ = 0;
  std::array<double, max_channels> energy_{};
  std::array<bool, max_channels> mixed_{};
};

struct AudioDevice {
  std::string id;    // the name the capture layer reports; what voice_start takes as `device`
  std::string name;  // label for the list
  bool is_default = false;
};

// Input devices in the capture layer's order; empty when nothing can be listed.
std::vector<AudioDevice> list_devices();

// The "mic" thread: opens the device (by exact name, else the default), runs
// the stream until stopped or the stream ends, then closes the queue's
// sending end. It sleeps in between; nothing polls.
class Capture {
 public:
  // What the "mic" thread shares with its owner and the stream's callbacks.
  struct Control {
    std::atomic<bool> stop{false};
    Semaphore wake;  // posted on stop and when the stream ends
    std::atomic<std::int64_t> longest_callback_ns{0};
  };

  // Returns once the thread has replied: the running capture, or why not.
  static Result<std::unique_ptr<Capture>> start(std::optional<std::string> device,
                                                std::shared_ptr<ChunkQueue> queue);
  ~Capture();  // sets the stop flag and joins the thread
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::uint32_t rate() const { return rate_; }
  // The longest time one data callback has taken so far.
  std::chrono::nanoseconds longest_callback() const {
    return std::chrono::nanoseconds(control_->longest_callback_ns.load(std::memory_order_relaxed));
  }

  struct Key {
    explicit Key() = default;
  };
  Capture(Key, std::shared_ptr<Control> control, std::thread thread, std::uint32_t rate)
      : control_(std::move(control)), thread_(std::move(thread)), rate_(rate) {}

 private:
  std::shared_ptr<Control> control_;
  std::thread thread_;
  std::uint32_t rate_;
};

// Names a thread as the system shows it ("mic", "voice").
void name_thread(std::thread& thread, const char* name);

}  // namespace voice
