#include "voice/audio.h"

#include <portaudio.h>

#ifdef _WIN32
#include <pthread.h>  // std::thread runs on winpthreads here
#include <windows.h>
#else
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <pthread.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <mutex>

#ifdef _WIN32
// In kernel32 since Windows 10 1607; the toolchain's headers do not declare it.
extern "C" __declspec(dllimport) HRESULT WINAPI
    SetThreadDescription(HANDLE thread, PCWSTR description);
#endif

namespace voice {

// ---- queue -----------------------------------------------------------------

void ChunkQueue::reserve(std::size_t samples) {
  for (auto& slot : ring_.slots()) slot.samples.reserve(samples);
}

bool ChunkQueue::offer(const AudioChunk& chunk) {
  AudioChunk* slot = closed_.load(std::memory_order_relaxed) ? nullptr : ring_.claim();
  if (!slot) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  slot->samples.assign(chunk.samples.begin(), chunk.samples.end());  // within the reserve
  slot->level = chunk.level;
  ring_.publish();
  ready_.post();
  return true;
}

ChunkQueue::Received ChunkQueue::receive_for(std::chrono::milliseconds wait) {
  if (!ready_.wait_for(wait)) return Timeout{};
  if (AudioChunk* slot = ring_.front()) {
    AudioChunk chunk = *slot;  // the copy is made here, so the slot keeps its buffer
    ring_.pop();
    return chunk;
  }
  // Every published chunk has its own count, so an empty ring means this was
  // the close's count: put it back so that every later call sees it too.
  ready_.post();
  return Closed{};
}

void ChunkQueue::close() {
  if (closed_.exchange(true)) return;
  ready_.post();
}

// ---- chunking --------------------------------------------------------------

Chunker::Chunker(std::uint32_t rate, int channels, ChunkQueue& queue)
    : chunk_size_(std::max<std::size_t>(1, rate / 20)),
      channels_(std::clamp(channels, 1, max_channels)),
      queue_(queue) {
  current_.samples.reserve(chunk_size_);
  queue_.reserve(chunk_size_);
}

int Chunker::choose_mixed_channels(std::span<const float> interleaved) {
  std::fill_n(energy_.begin(), channels_, 0.0);
  for (std::size_t i = 0; i < interleaved.size(); ++i) {
    const double sample = interleaved[i];
    energy_[i % static_cast<std::size_t>(channels_)] += sample * sample;
  }
  // 20 dB below the loudest channel, in energy. A NaN makes its channel the
  // loudest and keeps every channel in the mix, so the level shows it.
  const double loudest =
      *std::max_element(energy_.begin(), energy_.begin() + channels_,
                        [](double a, double b) { return a < b || std::isnan(b); });
  const double floor = loudest / 100;
  int mixed = 0;
  for (int channel = 0; channel < channels_; ++channel) {
    mixed_[channel] = !(energy_[channel] < floor);
    mixed += mixed_[channel] ? 1 : 0;
  }
  return mixed;
}

void Chunker::push(std::span<const float> interleaved) {
  const int mixed = choose_mixed_channels(interleaved);
  // A trailing incomplete frame is summed as far as it goes, still divided by
  // the number of channels mixed.
  for (std::size_t frame = 0; frame < interleaved.size(); frame += channels_) {
    const std::size_t end = std::min(interleaved.size(), frame + channels_);
    double sum = 0;
    for (std::size_t i = frame; i < end; ++i) {
      if (mixed_[i - frame]) sum += interleaved[i];
    }
    add(sum / mixed);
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
  queue_.offer(current_);
  current_.samples.clear();  // keeps its capacity
  sum_of_squares_ = 0;
}

// ---- PortAudio -------------------------------------------------------------

namespace {

#ifndef _WIN32
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}
void ignore_jack_message(const char*) {}
#endif

// PortAudio's host APIs print their probing (ALSA's device errors, JACK's
// "server is not running") on standard error; none of it is ours to show.
// Both libraries take a message handler of their own, so standard error
// itself is never touched. Initialisation is reference-counted by PortAudio
// and serialised here.
class PortAudioSession {
 public:
  PortAudioSession() {
    const std::lock_guard lock(mutex());
#ifndef _WIN32
    snd_lib_error_set_handler(ignore_alsa_error);
    jack_set_error_function(ignore_jack_message);
    jack_set_info_function(ignore_jack_message);
#endif
    error_ = Pa_Initialize();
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

// The microphones offered: on Windows those of WASAPI, the interface of its
// own sound engine (older ones would list each microphone again); elsewhere
// those of every host API built in.
bool offered_input(const PaDeviceInfo* info) {
  if (!info || !info->name || info->maxInputChannels <= 0) return false;
#ifdef _WIN32
  return info->hostApi == Pa_HostApiTypeIdToHostApiIndex(paWASAPI);
#else
  return true;
#endif
}

PaDeviceIndex default_input() {
#ifdef _WIN32
  const PaHostApiIndex wasapi = Pa_HostApiTypeIdToHostApiIndex(paWASAPI);
  const PaHostApiInfo* api = wasapi < 0 ? nullptr : Pa_GetHostApiInfo(wasapi);
  return api ? api->defaultInputDevice : paNoDevice;
#else
  return Pa_GetDefaultInputDevice();
#endif
}

PaDeviceIndex choose_device(const std::optional<std::string>& name) {
  if (name) {
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (offered_input(info) && *name == info->name) return i;
    }
  }
  return default_input();  // also when the named device is gone
}

// What the stream's callbacks reach; lives on the "mic" thread's stack
// until the stream is closed.
struct CallbackContext {
  Chunker chunker;
  int channels;
  Capture::Control& control;
  std::atomic<bool> finished{false};
};

// The audio thread's callback: conversion, chunking and a lock-free offer;
// it never waits, locks or allocates. It also keeps its own longest run.
int on_audio(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void* user) {
  const auto began = std::chrono::steady_clock::now();
  auto* context = static_cast<CallbackContext*>(user);
  if (input) {
    context->chunker.push(std::span(static_cast<const float*>(input), frames * context->channels));
  }
  const std::int64_t took =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began)
          .count();
  auto& longest = context->control.longest_callback_ns;
  if (took > longest.load(std::memory_order_relaxed))
    longest.store(took, std::memory_order_relaxed);  // this thread is the only writer
  return paContinue;
}

// Called when the stream stops for any reason, a dead device included. The
// stream may still count as active at this point, hence a flag of our own.
void on_stream_finished(void* user) {
  auto* context = static_cast<CallbackContext*>(user);
  context->finished.store(true);
  context->control.wake.post();
}

// Runs on the "mic" thread until the stop flag is set or the stream dies.
// std::thread keeps its own copies of the arguments while this runs.
void capture_thread(const std::optional<std::string>& device,
                    const std::shared_ptr<ChunkQueue>& queue,
                    const std::shared_ptr<Capture::Control>& control,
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
  // to float, so every device format is accepted. Every channel is asked
  // for: a microphone may be on any input of the device; the chunker leaves
  // the empty ones out of the mix.
  const int channels = std::clamp(info->maxInputChannels, 1, Chunker::max_channels);
  const auto rate = static_cast<std::uint32_t>(info->defaultSampleRate);
  CallbackContext context{Chunker(rate, channels, *queue), channels, *control, {}};
  PaStreamParameters params{};
  params.device = index;
  params.channelCount = channels;
  params.sampleFormat = paFloat32;
  params.suggestedLatency = info->defaultLowInputLatency;
  PaStream* raw = nullptr;
  PaError error = Pa_OpenStream(&raw, &params, nullptr, info->defaultSampleRate,
                                paFramesPerBufferUnspecified, paNoFlag, on_audio, &context);
  Stream stream(raw);
  if (error == paNoError) error = Pa_SetStreamFinishedCallback(raw, on_stream_finished);
  if (error == paNoError) error = Pa_StartStream(raw);
  if (error != paNoError) {
    reply.set_value(Error{std::string("microphone: ") + Pa_GetErrorText(error)});
    stream.reset();
    queue->close();
    return;
  }
  reply.set_value(rate);
  while (!control->stop.load() && !context.finished.load()) control->wake.wait();
  if (!control->stop.load()) std::fprintf(stderr, "microphone: the input stream stopped\n");
  stream.reset();  // no callback runs after this
  queue->close();
}

}  // namespace

std::vector<AudioDevice> list_devices() {
  PortAudioSession session;
  if (!session.ok()) return {};
  std::string default_name;
  if (const PaDeviceIndex d = default_input(); d != paNoDevice) {
    if (const PaDeviceInfo* info = Pa_GetDeviceInfo(d); info && info->name)
      default_name = info->name;
  }
  std::vector<AudioDevice> devices;
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (!offered_input(info)) continue;
    devices.push_back(
        {info->name, info->name, !default_name.empty() && default_name == info->name});
  }
  return devices;
}

Result<std::unique_ptr<Capture>> Capture::start(std::optional<std::string> device,
                                                std::shared_ptr<ChunkQueue> queue) {
  auto control = std::make_shared<Control>();
  std::promise<Result<std::uint32_t>> promise;
  auto reply = promise.get_future();
  std::thread thread;
  try {
    thread = std::thread(capture_thread, std::move(device), queue, control, std::move(promise));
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
    thread.join();  // a thread that replied with an error ends by itself
    return Error{rate.error()};
  }
  return std::make_unique<Capture>(Key{}, std::move(control), std::move(thread), rate.value());
}

Capture::~Capture() {
  control_->stop.store(true);
  control_->wake.post();
  if (thread_.joinable()) thread_.join();
}

void name_thread(std::thread& thread, const char* name) {
#ifdef _WIN32
  const std::string narrow(name);
  SetThreadDescription(pthread_gethandle(thread.native_handle()),
                       std::wstring(narrow.begin(), narrow.end()).c_str());
#else
  pthread_setname_np(thread.native_handle(), name);
#endif
}

}  // namespace voice
