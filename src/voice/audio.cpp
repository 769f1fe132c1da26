#include "voice/audio.h"

#include <portaudio.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

namespace voice {

// ---- queue -----------------------------------------------------------------

bool ChunkQueue::offer(AudioChunk chunk) {
  {
    const std::lock_guard lock(mutex_);
    if (closed_ || chunks_.size() >= capacity) return false;
    chunks_.push_back(std::move(chunk));
  }
  ready_.notify_one();
  return true;
}

ChunkQueue::Received ChunkQueue::receive_for(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (!ready_.wait_for(lock, wait, [this] { return !chunks_.empty() || closed_; }))
    return Timeout{};
  if (chunks_.empty()) return Closed{};
  AudioChunk chunk = std::move(chunks_.front());
  chunks_.pop_front();
  return chunk;
}

void ChunkQueue::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

// ---- chunking --------------------------------------------------------------

Chunker::Chunker(std::uint32_t rate, int channels, ChunkQueue& queue)
    : chunk_size_(std::max<std::size_t>(1, rate / 20)),
      channels_(std::max(1, channels)),
      queue_(queue) {
  current_.samples.reserve(chunk_size_);
}

void Chunker::push(std::span<const float> interleaved) {
  // A trailing incomplete frame is summed as far as it goes, still divided by
  // the channel count.
  for (std::size_t frame = 0; frame < interleaved.size(); frame += channels_) {
    const std::size_t end = std::min(interleaved.size(), frame + channels_);
    double sum = 0;
    for (std::size_t i = frame; i < end; ++i) sum += interleaved[i];
    add(sum / channels_);
  }
}

void Chunker::add(double mono) {
  // A broken driver's NaN must not reach the integer conversion; its level shows it.
  const double scaled = std::isfinite(mono) ? std::clamp(mono, -1.0, 1.0) * 32767.0 : 0.0;
  current_.samples.push_back(
      static_cast<std::int16_t>(std::clamp(std::trunc(scaled), -32768.0, 32767.0)));
  sum_of_squares_ += mono * mono;  // unclamped: a level above full scale shows as such
  if (current_.samples.size() < chunk_size_) return;
  current_.level =
      static_cast<float>(std::sqrt(sum_of_squares_ / static_cast<double>(current_.samples.size())));
  queue_.offer(std::move(current_));
  current_ = AudioChunk{};
  current_.samples.reserve(chunk_size_);
  sum_of_squares_ = 0;
}

// ---- PortAudio -------------------------------------------------------------

namespace {

#ifndef _WIN32
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// Standard error goes to /dev/null while it lives.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};
#endif

// PortAudio's host APIs (ALSA, JACK) print their probing on standard error;
// none of it is ours to show. Initialisation is reference-counted by PortAudio
// and serialised here.
class PortAudioSession {
 public:
  PortAudioSession() {
    const std::lock_guard lock(mutex());
#ifdef _WIN32
    error_ = Pa_Initialize();
#else
    snd_lib_error_set_handler(ignore_alsa_error);
    const QuietStderr quiet;
    error_ = Pa_Initialize();
#endif
  }
  ~PortAudioSession() {
    if (error_ != paNoError) return;
    const std::lock_guard lock(mutex());
    Pa_Terminate();
  }
  PortAudioSession(const PortAudioSession&) = delete;
  PortAudioSession& operator=(const PortAudioSession&) = delete;

  bool ok() const { return error_ == paNoError; }
  std::string error() const { return Pa_GetErrorText(error_); }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  PaError error_;
};

struct StreamClose {
  void operator()(PaStream* stream) const {
    Pa_AbortStream(stream);
    Pa_CloseStream(stream);
  }
};
using Stream = std::unique_ptr<PaStream, StreamClose>;

PaDeviceIndex choose_device(const std::optional<std::string>& name) {
  if (name) {
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (info && info->name && info->maxInputChannels > 0 && *name == info->name) return i;
    }
  }
  return Pa_GetDefaultInputDevice();  // also when the named device is gone
}

int on_audio(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void* user) {
  auto* chunker = static_cast<std::pair<Chunker, int>*>(user);
  if (input) {
    chunker->first.push(std::span(static_cast<const float*>(input), frames * chunker->second));
  }
  return paContinue;
}

// Runs on the "mic" thread until the stop flag is set or the stream dies.
void capture_thread(std::optional<std::string> device, std::shared_ptr<ChunkQueue> queue,
                    std::shared_ptr<std::atomic<bool>> stop,
                    std::promise<Result<std::uint32_t>> reply) {
  PortAudioSession session;
  if (!session.ok()) {
    reply.set_value(Error{"microphone: " + session.error()});
    queue->close();
    return;
  }
  const PaDeviceIndex index = choose_device(device);
  const PaDeviceInfo* info = index == paNoDevice ? nullptr : Pa_GetDeviceInfo(index);
  if (!info) {
    reply.set_value(Error{"no microphone found"});
    queue->close();
    return;
  }
  // The layer converts whatever the device delivers (16-, 24-, 32-bit, float)
  // to float, so every device format is accepted. Mono or stereo is asked
  // for: sound servers offer dozens of mostly empty channels that would only
  // dilute the mix.
  const int channels = std::min(info->maxInputChannels, 2);
  const auto rate = static_cast<std::uint32_t>(info->defaultSampleRate);
  std::pair<Chunker, int> chunker{Chunker(rate, channels, *queue), channels};
  PaStreamParameters params{};
  params.device = index;
  params.channelCount = channels;
  params.sampleFormat = paFloat32;
  params.suggestedLatency = info->defaultLowInputLatency;
  PaStream* raw = nullptr;
  PaError error = Pa_OpenStream(&raw, &params, nullptr, info->defaultSampleRate,
                                paFramesPerBufferUnspecified, paNoFlag, on_audio, &chunker);
  Stream stream(raw);
  if (error == paNoError) error = Pa_StartStream(raw);
  if (error != paNoError) {
    reply.set_value(Error{std::string("microphone: ") + Pa_GetErrorText(error)});
    stream.reset();
    queue->close();
    return;
  }
  reply.set_value(rate);
  while (!stop->load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (Pa_IsStreamActive(raw) != 1) {
      std::fprintf(stderr, "microphone: the input stream stopped\n");
      break;
    }
  }
  stream.reset();  // no callback runs after this
  queue->close();
}

}  // namespace

std::vector<AudioDevice> list_devices() {
  PortAudioSession session;
  if (!session.ok()) return {};
  std::string default_name;
  if (const PaDeviceIndex d = Pa_GetDefaultInputDevice(); d != paNoDevice) {
    if (const PaDeviceInfo* info = Pa_GetDeviceInfo(d); info && info->name)
      default_name = info->name;
  }
  std::vector<AudioDevice> devices;
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (!info || !info->name || info->maxInputChannels <= 0) continue;
    devices.push_back(
        {info->name, info->name, !default_name.empty() && default_name == info->name});
  }
  return devices;
}

Result<std::unique_ptr<Capture>> Capture::start(std::optional<std::string> device,
                                                std::shared_ptr<ChunkQueue> queue) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::promise<Result<std::uint32_t>> promise;
  auto reply = promise.get_future();
  std::thread thread;
  try {
    thread = std::thread(capture_thread, std::move(device), queue, stop, std::move(promise));
  } catch (const std::system_error& error) {
    return Error{error.what()};
  }
  name_thread(thread, "mic");
  Result<std::uint32_t> rate = Error{"microphone thread ended"};
  try {
    rate = reply.get();
  } catch (const std::future_error&) {
    // The thread ended without replying; the text above stands.
  }
  if (!rate.ok()) {
    stop->store(true);
    thread.join();
    return Error{rate.error()};
  }
  return std::make_unique<Capture>(Key{}, std::move(stop), std::move(thread), rate.value());
}

Capture::~Capture() {
  stop_->store(true);
  if (thread_.joinable()) thread_.join();
}

void name_thread(std::thread& thread, const char* name) {
#ifdef _WIN32
  const std::string narrow(name);
  SetThreadDescription(thread.native_handle(), std::wstring(narrow.begin(), narrow.end()).c_str());
#else
  pthread_setname_np(thread.native_handle(), name);
#endif
}

}  // namespace voice
