#include "voice/service.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "ipc/record.h"

namespace voice {

namespace {

ScriptWord decode_word(const ipc::Record& fields) {
  ScriptWord word;
  word.text = fields.text("text");
  const std::string lang = fields.text("lang");
  const auto parsed = parse_language(lang);
  if (!parsed) fields.fail("lang", "must be \"en\" or \"es\", got \"" + lang + "\"");
  word.lang = *parsed;
  word.sentence_start = fields.optional_flag("sentence_start").value_or(false);
  return word;
}

std::uint64_t decode_start_word(const ipc::Record& fields, const ipc::Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    if (value.get<std::int64_t>() < 0) fields.fail("startWord", "must not be negative");
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::floor(d) != d || d < 0 || d > 1.8e19) {
      fields.fail("startWord", "must be a non-negative whole number");
    }
    return static_cast<std::uint64_t>(d);
  }
  fields.fail("startWord", ipc::Record::wrong_type("a whole number", value));
}

// The gate is read as a 32-bit float; a finite number beyond its range would
// turn into infinity (a gate no level ever reaches) or be undefined to convert.
std::optional<float> as_gate(double value) {
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(value);
}

constexpr const char* gate_out_of_range = "is out of range for a 32-bit number";

}  // namespace

StartArgs decode_start_args(const ipc::Args& args) {
  const ipc::Record fields = ipc::Record::of(args).record("args");
  StartArgs out;
  if (const auto* device = fields.find_value("device"); device && !device->is_string()) {
    fields.fail("device", ipc::Record::wrong_type("a text or null", *device));
  }
  out.device = fields.optional_text("device");
  const auto gate = as_gate(fields.number("gate"));
  if (!gate) fields.fail("gate", gate_out_of_range);
  out.gate = *gate;
  for (const auto& word : fields.optional_records("words")) out.words.push_back(decode_word(word));
  if (const auto* start = fields.find_value("startWord")) {
    out.start_word = decode_start_word(fields, *start);
  }
  out.noise_suppression = fields.optional_flag("noiseSuppression").value_or(true);
  out.follow_back = fields.optional_flag("followBack").value_or(false);
  return out;
}

Service::Service(ipc::EventSink& events, ipc::BlockingPool& pool,
                 std::filesystem::path resource_folder,
                 std::optional<std::filesystem::path> user_folder)
    : events_(events),
      pool_(pool),
      engine_(std::make_shared<Engine>(std::move(resource_folder), std::move(user_folder))),
      start_lane_(std::make_unique<ipc::BlockingPool>(1)),
      stop_lane_(std::make_unique<ipc::BlockingPool>(1)) {}

Service::~Service() {
  // Every start still queued or loading its models ends as cancelled, its
  // microphone closed now; then the lanes finish, so none starts a run after this.
  cancelled_through_.store(std::numeric_limits<std::uint64_t>::max());
  stop_current();
  stop_lane_.reset();
  start_lane_.reset();
  stop_current();
}

void Service::register_commands(ipc::Router& router) {
  router.add("voice_available", [this](const ipc::Args&, ipc::Reply reply) {
    pool_.submit([engine = engine_, reply = std::move(reply)] {
      const auto problem = engine->models_available();
      problem ? reply.fail(*problem) : reply.ok();
    });
  });
  router.add("voice_devices", [this](const ipc::Args&, ipc::Reply reply) {
    pool_.submit([reply = std::move(reply)] {
      ipc::Json devices = ipc::Json::array();
      for (const auto& d : list_devices()) {
        devices.push_back({{"id", d.id}, {"name", d.name}, {"is_default", d.is_default}});
      }
      reply.ok(std::move(devices));
    });
  });
  router.add("voice_start", [this](const ipc::Args& args, ipc::Reply reply) {
    auto decoded = decode_start_args(args);  // a decoding error fails the command here
    const std::uint64_t ticket = ++starts_arrived_;
    start_lane_->submit(
        [this, ticket, decoded = std::move(decoded), reply = std::move(reply)]() mutable {
          try {
            start(ticket, std::move(decoded), reply);
          } catch (const std::exception& error) {
            reply.fail(error.what());  // the run's parts were released on the way out
          }
        });
  });
  router.add("voice_stop", [this](const ipc::Args&, ipc::Reply reply) {
    // Every start that arrived before this stop is cancelled, also one still
    // queued or loading its models.
    cancelled_through_.store(starts_arrived_.load());
    stop_lane_->submit([this, reply = std::move(reply)] {
      stop_current();
      reply.ok();
    });
  });
  // Seek and gate reach the run (or the start about to become it) at once.
  router.add("voice_seek", [this](const ipc::Args& args, const ipc::Reply& reply) {
    const std::int64_t word = args.integer("word");
    if (word < 0) args.fail("word", "must not be negative");
    send(Seek{static_cast<std::uint64_t>(word)});
    reply.ok();
  });
  router.add("voice_set_gate", [this](const ipc::Args& args, const ipc::Reply& reply) {
    const auto gate = as_gate(args.number("gate"));
    if (!gate) args.fail("gate", gate_out_of_range);
    send(SetGate{*gate});
    reply.ok();
  });
}

void Service::start(std::uint64_t ticket, StartArgs args, const ipc::Reply& reply) {
  stop_current();  // the old run is fully stopped before the new microphone opens
  if (cancelled(ticket)) return reply.fail(kStartCancelled);

  // The microphone first: its problem is reported before any model loads.
  auto audio = std::make_shared<ChunkQueue>();
  auto capture = Capture::start(args.device, audio);
  if (!capture.ok()) return reply.fail(capture.error());
  const std::uint32_t capture_rate = capture.value()->rate();
  const auto rate = static_cast<float>(capture_rate);
  if (!park(ticket, reply, capture.value())) return reply.fail(kStartCancelled);

  std::optional<Following> following;
  std::optional<std::string> failure;
  if (!args.words.empty()) {
    auto vocabularies = build_vocabulary(args.words);
    for (const auto& [lang, vocabulary] : vocabularies) {
      auto model = engine_->model_for(lang);
      if (!model.ok()) {
        failure = model.error();
        break;
      }
    }
    if (!failure) {
      AlignerConfig config;
      config.follow_back = args.follow_back;
      following.emplace(
          Following{Aligner(build_tokens(args.words), args.start_word, args.gate, config),
                    std::move(vocabularies), rate});
    }
  }
  auto parked = unpark(ticket);
  if (!parked) return;  // a stop closed the microphone and answered the start
  if (failure) {
    parked->capture.reset();  // the microphone is closed before the answer
    return reply.fail(*failure);
  }

  Run run{std::make_shared<ControlQueue>(),
          std::make_shared<std::atomic<bool>>(false),
          {},
          std::move(parked->capture)};
  for (const auto& message : parked->controls) run.control->send(message);
  try {
    run.worker = std::thread([this, audio, control = run.control, stop = run.stop,
                              following = std::move(following), capture_rate,
                              noise_suppression = args.noise_suppression]() mutable {
      try {
        Worker worker(events_, std::move(following), engine_recognisers(*engine_, *stop));
        if (noise_suppression) worker.suppress_noise(capture_rate);
        run_worker(worker, *audio, *control, *stop, events_);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "voice: %s\n",
                     error.what());  // reaches no caller; the run stays until stopped
      }
    });
  } catch (const std::system_error& error) {
    run.capture.reset();
    return reply.fail(error.what());
  }
  name_thread(run.worker, "voice");  // named before the answer, not whenever it gets to run
  std::optional<Run> overtaken;      // a stop came while the worker started
  {
    const std::lock_guard lock(state_mutex_);
    if (cancelled(ticket)) {
      overtaken = std::move(run);
    } else {
      run_ = std::move(run);
    }
  }
  if (overtaken) {
    stop(overtaken);
    return reply.fail(kStartCancelled);
  }
  reply.ok();
}

bool Service::park(std::uint64_t ticket, const ipc::Reply& reply,
                   std::unique_ptr<Capture>& capture) {
  {
    const std::lock_guard lock(state_mutex_);
    if (!cancelled(ticket)) {
      pending_.emplace(Pending{ticket, reply, std::move(capture), {}});
      return true;
    }
  }
  capture.reset();
  return false;
}

std::optional<Service::Pending> Service::unpark(std::uint64_t ticket) {
  const std::lock_guard lock(state_mutex_);
  if (!pending_ || pending_->ticket != ticket) return std::nullopt;
  std::optional<Pending> taken = std::move(pending_);
  pending_.reset();
  return taken;
}

void Service::stop(std::optional<Run>& run) {
  if (!run) return;
  run->stop->store(true);
  if (run->worker.joinable()) run->worker.join();
  run->control.reset();
  run->capture.reset();  // sets the mic thread's stop flag and joins it
  run.reset();
}

void Service::stop_current() {
  const std::lock_guard stopping(stopping_mutex_);
  std::optional<Run> run;
  std::optional<Pending> pending;
  {
    const std::lock_guard lock(state_mutex_);
    run.swap(run_);
    pending.swap(pending_);
  }
  if (pending) {
    pending->capture.reset();  // the microphone closes now, whatever its models are doing
    pending->reply.fail(kStartCancelled);
  }
  stop(run);
}

void Service::send(Control message) {
  const std::lock_guard lock(state_mutex_);
  if (run_) {
    run_->control->send(message);
  } else if (pending_) {
    pending_->controls.push_back(message);
  }
}

}  // namespace voice
