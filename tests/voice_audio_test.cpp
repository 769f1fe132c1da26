// Microphone capture: mixing, clamping and level on synthetic buffers, the
// queue's drop policy and its two threads, the callback path's freedom from
// allocation, and real capture from a PulseAudio virtual microphone.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "voice/audio.h"
#include "voice_data/support.h"

// Counts this thread's allocations while asked to, so a test can prove that
// the audio callback's path allocates nothing.
namespace {
thread_local bool counting_allocations = false;
thread_local std::size_t allocations = 0;
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  if (counting_allocations) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace voice {
namespace {

std::vector<AudioChunk> drain(ChunkQueue& queue) {
  std::vector<AudioChunk> chunks;
  queue.close();
  for (;;) {
    auto received = queue.receive_for(std::chrono::milliseconds(0));
    if (auto* chunk = std::get_if<AudioChunk>(&received)) {
      chunks.push_back(std::move(*chunk));
    } else {
      return chunks;
    }
  }
}

TEST(Chunker, StereoFloatAt48kGivesChunksOf2400Averages) {
  ChunkQueue queue;
  Chunker chunker(48000, 2, queue);
  std::vector<float> stereo;
  for (int i = 0; i < 2400 * 2 + 100; ++i) {  // two whole chunks and a started third
    stereo.push_back(0.5f);
    stereo.push_back(i % 2 ? -0.25f : 0.25f);
  }
  chunker.push(stereo);
  const auto chunks = drain(queue);
  ASSERT_EQ(chunks.size(), 2u);
  for (const auto& chunk : chunks) {
    ASSERT_EQ(chunk.samples.size(), 2400u);
    EXPECT_EQ(chunk.samples[0], static_cast<std::int16_t>(0.375 * 32767));  // (0.5 + 0.25) / 2
    EXPECT_EQ(chunk.samples[1], static_cast<std::int16_t>(0.125 * 32767));  // (0.5 - 0.25) / 2
    EXPECT_NEAR(chunk.level, std::sqrt((0.375 * 0.375 + 0.125 * 0.125) / 2), 1e-6);
  }
}

TEST(Chunker, SamplesAndLevelsOfEdgeValues) {
  const struct {
    const char* name;
    std::vector<float> values;  // repeated to fill one mono chunk
    std::int16_t first_sample;
    float level;
  } cases[] = {
      {"full-scale square wave", {1.0f, -1.0f}, 32767, 1.0f},
      {"over full scale is clamped, its square still counts", {1.5f}, 32767, 1.5f},
      {"negative over full scale", {-1.5f}, -32767, 1.5f},
      {"digital silence", {0.0f}, 0, 0.0f},
      {"truncated toward zero", {-0.00002f}, 0, 0.00002f},
  };
  for (const auto& c : cases) {
    ChunkQueue queue;
    Chunker chunker(16000, 1, queue);
    std::vector<float> buffer;
    while (buffer.size() < 800) buffer.insert(buffer.end(), c.values.begin(), c.values.end());
    chunker.push(buffer);
    const auto chunks = drain(queue);
    ASSERT_EQ(chunks.size(), 1u) << c.name;
    EXPECT_EQ(chunks[0].samples[0], c.first_sample) << c.name;
    EXPECT_NEAR(chunks[0].level, c.level, 1e-6) << c.name;
  }
}

TEST(Chunker, NotANumberBecomesSilenceButSpoilsTheLevel) {
  ChunkQueue queue;
  Chunker chunker(20, 1, queue);
  const float buffer[] = {std::nanf("")};
  chunker.push(buffer);
  const auto chunks = drain(queue);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].samples[0], 0);
  EXPECT_TRUE(std::isnan(chunks[0].level));  // sent as null, never counted as voice
}

TEST(Chunker, TrailingIncompleteFrameStillDividesByChannels) {
  ChunkQueue queue;
  Chunker chunker(20, 2, queue);              // one sample per chunk
  const float buffer[] = {0.5f, 0.5f, 0.5f};  // one frame and half of another
  chunker.push(buffer);
  const auto chunks = drain(queue);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1].samples[0], static_cast<std::int16_t>(0.25 * 32767));
}

TEST(ChunkQueue, FullQueueDropsTheNewestAndClosingEndsAfterDraining) {
  ChunkQueue queue;
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(queue.offer(AudioChunk{{static_cast<std::int16_t>(i)}, 0}), i < 64) << i;
  }
  auto first = queue.receive_for(std::chrono::milliseconds(0));
  ASSERT_TRUE(std::holds_alternative<AudioChunk>(first));
  EXPECT_EQ(std::get<AudioChunk>(first).samples[0], 0);  // oldest kept
  EXPECT_TRUE(queue.offer(AudioChunk{{99}, 0}));         // room again
  const auto rest = drain(queue);
  ASSERT_EQ(rest.size(), 64u);
  EXPECT_EQ(rest[62].samples[0], 63);
  EXPECT_EQ(rest[63].samples[0], 99);
  EXPECT_TRUE(
      std::holds_alternative<ChunkQueue::Closed>(queue.receive_for(std::chrono::milliseconds(0))));
  EXPECT_FALSE(queue.offer(AudioChunk{}));  // the worker side is closed too
}

TEST(ChunkQueue, TwoThreadsLoseAndReorderNothingAndCountWhatTheyDrop) {
  constexpr int offered = 20000;
  const struct {
    const char* name;
    bool sender_waits_for_room;  // as a test can; the audio callback never does
  } cases[] = {{"sender retries a full queue", true}, {"sender drops into a full queue", false}};
  for (const auto& c : cases) {
    ChunkQueue queue;
    queue.reserve(2);
    std::thread sender([&] {
      for (int i = 0; i < offered; ++i) {
        const AudioChunk chunk{
            {static_cast<std::int16_t>(i % 30000), static_cast<std::int16_t>(i / 30000)},
            static_cast<float>(i)};
        while (!queue.offer(chunk) && c.sender_waits_for_room) std::this_thread::yield();
      }
      queue.close();
    });
    std::vector<int> received;
    for (;;) {
      auto next = queue.receive_for(std::chrono::seconds(10));
      if (std::holds_alternative<ChunkQueue::Closed>(next)) break;
      ASSERT_TRUE(std::holds_alternative<AudioChunk>(next)) << c.name << ": waited in vain";
      const auto& chunk = std::get<AudioChunk>(next);
      ASSERT_EQ(chunk.samples.size(), 2u) << c.name;
      const int sequence = chunk.samples[0] + 30000 * chunk.samples[1];
      EXPECT_EQ(static_cast<float>(sequence), chunk.level) << c.name << ": a torn chunk";
      received.push_back(sequence);
    }
    sender.join();
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()) &&
                std::adjacent_find(received.begin(), received.end()) == received.end())
        << c.name << ": reordered or repeated";
    if (c.sender_waits_for_room) {
      EXPECT_EQ(received.size(), static_cast<std::size_t>(offered)) << c.name;
    } else {
      EXPECT_EQ(received.size() + queue.dropped(), static_cast<std::size_t>(offered)) << c.name;
    }
    EXPECT_TRUE(
        std::holds_alternative<ChunkQueue::Closed>(queue.receive_for(std::chrono::milliseconds(0))))
        << c.name << ": the close is seen again";
  }
}

TEST(ChunkQueue, ClosingWakesAWaitingReceiverAtOnce) {
  ChunkQueue queue;
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.close();
  });
  // Long enough that only the close can end the wait.
  const auto received = queue.receive_for(std::chrono::seconds(10));
  closer.join();
  EXPECT_TRUE(std::holds_alternative<ChunkQueue::Closed>(received));
}

// Every channel of the device is opened; the mix leaves out, buffer by
// buffer, the channels more than 20 dB below the loudest one, so a
// microphone on one input of a multi-input interface is heard at full level.
TEST(Chunker, MixesOnlyTheChannelsThatCarryTheSound) {
  const struct {
    const char* name;
    int channels;
    std::vector<float> frame;  // repeated to fill one chunk
    float mono;
  } cases[] = {
      {"speech on input 3 of 4, hiss on the others", 4, {0.001f, -0.002f, 0.4f, 0.001f}, 0.4f},
      {"input 3 of 4 with digital silence beside it", 4, {0, 0, -0.3f, 0}, -0.3f},
      {"a stereo pair of similar levels is averaged", 2, {0.4f, 0.2f}, 0.3f},
      {"input 6 of 8", 8, {0, 0, 0, 0, 0, 0.25f, 0, 0}, 0.25f},
      {"silence on every input", 4, {0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    ChunkQueue queue;
    Chunker chunker(16000, c.channels, queue);
    std::vector<float> buffer;
    for (int i = 0; i < 800; ++i) buffer.insert(buffer.end(), c.frame.begin(), c.frame.end());
    chunker.push(buffer);
    const auto chunks = drain(queue);
    ASSERT_EQ(chunks.size(), 1u) << c.name;
    EXPECT_EQ(chunks[0].samples[0], static_cast<std::int16_t>(c.mono * 32767)) << c.name;
    EXPECT_NEAR(chunks[0].level, std::fabs(c.mono), 1e-6) << c.name;
  }
}

TEST(Chunker, PushingAllocatesNothingOnceBuilt) {
  ChunkQueue queue;
  Chunker chunker(48000, 2, queue);           // reserves its chunk and the queue's slots
  std::vector<float> buffer(480 * 2, 0.25f);  // 10 ms of stereo, as a callback gets it
  counting_allocations = true;
  for (int i = 0; i < 100; ++i) chunker.push(buffer);  // one second: twenty chunks queued
  counting_allocations = false;
  EXPECT_EQ(allocations, 0u);
  const auto chunks = drain(queue);
  EXPECT_EQ(chunks.size(), 20u);
}

TEST(ChunkQueue, EmptyQueueTimesOut) {
  ChunkQueue queue;
  EXPECT_TRUE(std::holds_alternative<ChunkQueue::Timeout>(
      queue.receive_for(std::chrono::milliseconds(20))));
}

#ifdef _WIN32
TEST(RealCaptureSlow, NeedsThePulseAudioVirtualMicrophone) {
  GTEST_SKIP() << "real capture is tested from a PulseAudio virtual microphone, which Windows "
                  "has not (voice_windows_test covers WASAPI)";
}
#else
// Real audio: Festival speech played by paplay into a PulseAudio null sink,
// captured through PortAudio and ALSA's pulse plugin.
class RealCaptureSlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mic_ = std::make_unique<voice_test::VirtualMic>(); }
  static void TearDownTestSuite() { mic_.reset(); }
  static std::unique_ptr<voice_test::VirtualMic> mic_;
};
std::unique_ptr<voice_test::VirtualMic> RealCaptureSlow::mic_;

TEST_F(RealCaptureSlow, ListsTheVirtualMicrophoneAsDefault) {
  ASSERT_TRUE(mic_->ready());
  const auto devices = list_devices();
  ASSERT_FALSE(devices.empty());
  const auto defaults =
      std::count_if(devices.begin(), devices.end(), [](const auto& d) { return d.is_default; });
  EXPECT_EQ(defaults, 1);
  for (const auto& d : devices) EXPECT_EQ(d.id, d.name);
}

TEST_F(RealCaptureSlow, CapturesPlayedSpeechInFiftyMillisecondChunks) {
  ASSERT_TRUE(mic_->ready());
  voice_test::ScratchDir dir;
  ASSERT_FALSE(
      voice_test::say("Testing the microphone, one two three.", dir.path() / "s.wav").empty());

  auto queue = std::make_shared<ChunkQueue>();
  // A device name that does not exist falls back to the default input.
  auto capture = Capture::start(std::string("no such microphone"), queue);
  ASSERT_TRUE(capture.ok()) << capture.error();
  const std::uint32_t rate = capture.value()->rate();
  EXPECT_GT(rate, 0u);
  mic_->play(dir.path() / "s.wav");

  float loudest = 0;
  int chunks = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < until) {
    auto received = queue->receive_for(std::chrono::milliseconds(200));
    if (auto* chunk = std::get_if<AudioChunk>(&received)) {
      EXPECT_EQ(chunk->samples.size(), rate / 20);
      loudest = std::max(loudest, chunk->level);
      ++chunks;
    }
  }
  EXPECT_GT(chunks, 40);
  EXPECT_GT(loudest, 0.01f);  // speech, not silence

  capture.value().reset();  // stops the stream and closes the sending end
  drain(*queue);
  EXPECT_TRUE(
      std::holds_alternative<ChunkQueue::Closed>(queue->receive_for(std::chrono::milliseconds(0))));
}

// Losing the sound server is what unplugging the microphone looks like here:
// the stream dies, the mic thread notices and closes the queue's sending end.
TEST(LostMicrophoneSlow, ClosesTheQueueWhenTheStreamDies) {
  auto mic = std::make_unique<voice_test::VirtualMic>();
  ASSERT_TRUE(mic->ready());
  auto queue = std::make_shared<ChunkQueue>();
  auto capture = Capture::start(std::nullopt, queue);
  ASSERT_TRUE(capture.ok()) << capture.error();
  ASSERT_TRUE(std::holds_alternative<AudioChunk>(queue->receive_for(std::chrono::seconds(2))));
  mic.reset();  // the server goes away

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() < until) {
    closed = std::holds_alternative<ChunkQueue::Closed>(
        queue->receive_for(std::chrono::milliseconds(200)));
  }
  EXPECT_TRUE(closed);
}

// A test process that is killed runs no destructor; its sound server must
// end all the same.
TEST(VirtualMicSlow, TheSoundServerEndsWhenTheTestProcessIsKilled) {
  // The statement runs in a fresh run of this program that repeats the test
  // from the top; it records its server where this process will look.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto record_file = [](pid_t test) {
    return std::filesystem::path(testing::TempDir()) /
           ("virtual_mic_server_" + std::to_string(test));
  };
  EXPECT_EXIT(
      {
        voice_test::VirtualMic mic;
        std::ofstream(record_file(getppid()))
            << mic.server() << " " << mic.folder().string() << "\n";
        if (mic.ready()) raise(SIGKILL);
      },
      testing::KilledBySignal(SIGKILL), "");
  pid_t server = 0;
  std::string folder;
  std::ifstream(record_file(getpid())) >> server >> folder;
  std::filesystem::remove(record_file(getpid()));
  ASSERT_GT(server, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (kill(server, 0) == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(kill(server, 0), 0) << "the sound server outlived its test";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);  // the killed process could not remove it
}
#endif

}  // namespace
}  // namespace voice
