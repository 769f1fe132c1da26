#pragma once
// Microphone capture: the chosen input device, mixed to mono 16-bit samples
// at the device's own rate, cut into 50 ms chunks with their RMS level and
// handed to the voice worker through a bounded queue.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "voice/result.h"

namespace voice {

struct AudioChunk {
  std::vector<std::int16_t> samples;  // mono, at the capture rate
  float level = 0;                    // RMS of the mono values before conversion, full scale 1.0
};

// Capture callback -> worker. The callback never waits: a chunk offered to a
// full queue is dropped, so older audio is kept and capture is never blocked.
class ChunkQueue {
 public:
  static constexpr std::size_t capacity = 64;  // 3.2 s of audio

  struct Timeout {};
  struct Closed {};
  using Received = std::variant<AudioChunk, Timeout, Closed>;

  bool offer(AudioChunk chunk);                          // false when dropped (full or closed)
  Received receive_for(std::chrono::milliseconds wait);  // Closed once closed and drained
  void close();                                          // the sending end is gone

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<AudioChunk> chunks_;
  bool closed_ = false;
};

// Turns interleaved float buffers into chunks of rate / 20 mono samples.
// Belongs to the capture callback's thread alone.
class Chunker {
 public:
  Chunker(std::uint32_t rate, int channels, ChunkQueue& queue);

  void push(std::span<const float> interleaved);

 private:
  void add(double mono);

  std::size_t chunk_size_;
  int channels_;
  ChunkQueue& queue_;
  AudioChunk current_;
  double sum_of_squares_ = 0;
};

struct AudioDevice {
  std::string id;    // the name the capture layer reports; what voice_start takes as `device`
  std::string name;  // label for the list
  bool is_default = false;
};

// Input devices in the capture layer's order; empty when nothing can be listed.
std::vector<AudioDevice> list_devices();

// The "mic" thread: opens the device (by exact name, else the default), runs
// the stream until stopped, then closes the queue's sending end.
class Capture {
 public:
  // Returns once the thread has replied: the running capture, or why not.
  static Result<std::unique_ptr<Capture>> start(std::optional<std::string> device,
                                                std::shared_ptr<ChunkQueue> queue);
  ~Capture();  // sets the stop flag and joins the thread
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::uint32_t rate() const { return rate_; }

  struct Key {
    explicit Key() = default;
  };
  Capture(Key, std::shared_ptr<std::atomic<bool>> stop, std::thread thread, std::uint32_t rate)
      : stop_(std::move(stop)), thread_(std::move(thread)), rate_(rate) {}

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
  std::uint32_t rate_;
};

// Names a thread as the system shows it ("mic", "voice").
void name_thread(std::thread& thread, const char* name);

}  // namespace voice
