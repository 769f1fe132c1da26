// voice-tool listen: captures from the microphone for a while, as a voice run
// does, and prints one JSON line about the capture: its rate, the chunks the
// receiving side got, the chunks dropped for a full queue, and the longest
// time one audio callback took.
//
//   voice-tool listen [--seconds N] [--device NAME]
#include <charconv>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "subcommands.h"
#include "voice/audio.h"
#include "voice_json.h"

namespace voice_tool {

namespace {

struct Options {
  double seconds = 10;
  std::optional<std::string> device;
};

Options parse_options(std::span<const std::string> args) {
  Options options;
  // Every option takes a value: "--name value" pairs.
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) throw BadInput("unknown argument '" + args[i] + "'");
    const std::string& value = args[i + 1];
    if (args[i] == "--seconds") {
      const auto end = value.data() + value.size();
      const auto [ptr, error] = std::from_chars(value.data(), end, options.seconds);
      if (error != std::errc() || ptr != end || !(options.seconds > 0))
        throw BadInput("--seconds needs a positive number, got '" + value + "'");
    } else if (args[i] == "--device") {
      options.device = value;
    } else {
      throw BadInput("unknown argument '" + args[i] + "'");
    }
  }
  return options;
}

}  // namespace

int listen_command(std::span<const std::string> args, Io io) {
  const Options options = parse_options(args);
  auto queue = std::make_shared<voice::ChunkQueue>();
  auto capture = voice::Capture::start(options.device, queue);
  if (!capture.ok()) {
    std::cerr << "voice-tool listen: " << capture.error() << "\n";
    return 1;
  }
  std::uint64_t chunks = 0;
  bool stopped = false;
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(options.seconds));
  while (!stopped && std::chrono::steady_clock::now() < until) {
    const auto received = queue->receive_for(std::chrono::milliseconds(200));
    chunks += std::holds_alternative<voice::AudioChunk>(received);
    stopped = std::holds_alternative<voice::ChunkQueue::Closed>(received);
  }
  const auto longest = capture.value()->longest_callback();
  const auto rate = capture.value()->rate();
  capture.value().reset();
  nlohmann::ordered_json line;
  line["rate"] = rate;
  line["seconds"] = options.seconds;
  line["chunks"] = chunks;
  line["dropped"] = queue->dropped();
  line["longest_callback_us"] = static_cast<double>(longest.count()) / 1000.0;
  line["microphone_stopped"] = stopped;
  io.out << json_line(line) << "\n";
  return stopped ? 1 : 0;
}

}  // namespace voice_tool
