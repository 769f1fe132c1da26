// What the voice engine does on Windows only: PortAudio's WASAPI host API and
// the capture thread's name. (Recognition is tested by voice_engine_test,
// which runs under Wine as well.)
#include <gtest/gtest.h>
#include <pthread.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "voice/audio.h"

// In kernel32 since Windows 10 1607; the toolchain's headers do not declare it.
extern "C" __declspec(dllimport) HRESULT WINAPI
    GetThreadDescription(HANDLE thread, PWSTR* description);

namespace voice {
namespace {

// Without an input device the capture fails with its text; with one it
// delivers 50 ms chunks. Wine has no sound device here: the second half is
// skipped, saying so.
TEST(WindowsCapture, WasapiInputsAreCapturedOrTheirAbsenceIsAnswered) {
  const auto devices = list_devices();
  auto queue = std::make_shared<ChunkQueue>();
  auto capture = Capture::start(std::nullopt, queue);
  if (devices.empty()) {
    ASSERT_FALSE(capture.ok());
    EXPECT_EQ(capture.error(), "no microphone found");
    EXPECT_TRUE(std::holds_alternative<ChunkQueue::Closed>(
        queue->receive_for(std::chrono::milliseconds(0))));
    GTEST_SKIP() << "WASAPI lists no input device here (no sound device under Wine): "
                    "capturing from a microphone is not tested";
  }
  EXPECT_EQ(std::count_if(devices.begin(), devices.end(), [](auto& d) { return d.is_default; }), 1);
  ASSERT_TRUE(capture.ok()) << capture.error();
  auto received = queue->receive_for(std::chrono::seconds(2));
  ASSERT_TRUE(std::holds_alternative<AudioChunk>(received));
  EXPECT_EQ(std::get<AudioChunk>(received).samples.size(), capture.value()->rate() / 20);
}

TEST(WindowsThreads, NamedThreadCarriesItsNameForDebuggers) {
  std::thread thread([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
  name_thread(thread, "mic");
  PWSTR description = nullptr;
  const HRESULT result =
      GetThreadDescription(pthread_gethandle(thread.native_handle()), &description);
  thread.join();
  ASSERT_TRUE(SUCCEEDED(result));
  EXPECT_EQ(std::wstring(description), L"mic");
  LocalFree(description);
}

}  // namespace
}  // namespace voice
