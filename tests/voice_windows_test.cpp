// The voice engine as Windows builds it: PocketSphinx recognising a real
// reading, PortAudio's WASAPI host API, the capture thread's name. The
// reading is synthesised by Festival on the build machine (READING_WAV).
#include <gtest/gtest.h>
#include <pthread.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "voice/audio.h"
#include "voice/engine.h"
#include "voice/wav.h"

// In kernel32 since Windows 10 1607; the toolchain's headers do not declare it.
extern "C" __declspec(dllimport) HRESULT WINAPI
    GetThreadDescription(HANDLE thread, PWSTR* description);

namespace voice {
namespace {

std::filesystem::path resources() {
  const char* dir = std::getenv("SP_SOURCE_DIR");
  return std::filesystem::path(dir ? dir : ".") / "resources";
}

// Feeds the reading in 50 ms chunks at its own rate, then a second of
// silence that ends the last utterance; the final texts joined.
std::string recognise_file(Recogniser& recogniser, const Wav& wav) {
  std::vector<std::int16_t> samples = wav.samples;
  samples.resize(samples.size() + wav.rate, 0);
  const std::size_t chunk = wav.rate / 20;
  std::string heard;
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    const auto r = Engine::recognise(
        recogniser, std::span(samples).subspan(at, std::min(chunk, samples.size() - at)));
    if (r.final && !r.text.empty()) heard += (heard.empty() ? "" : " ") + r.text;
  }
  return heard;
}

TEST(WindowsSphinx, RecognisesAnEnglishReadingWithTheScriptGrammar) {
  auto wav = read_wav(READING_WAV);
  ASSERT_TRUE(wav.ok()) << wav.error();
  Engine engine(resources());
  auto model = engine.model_for(Language::en);
  ASSERT_TRUE(model.ok()) << model.error();
  Vocabulary vocabulary;
  for (const char* w : {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "near",
                        "river", "bank", "elephant"})
    vocabulary.add(w);
  auto recogniser =
      Engine::new_recogniser(*model.value(), static_cast<float>(wav.value().rate), vocabulary);
  ASSERT_TRUE(recogniser.ok()) << recogniser.error();
  EXPECT_EQ(recognise_file(*recogniser.value(), wav.value()),
            "the quick brown fox jumps over the lazy dog near the river bank");
}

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
