#include "shell/bridge.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <random>
#include <set>

#include "shell/main_thread.h"
#include "shell/origin.h"

namespace shell {
namespace {

// Events wait here while the document is busy between two polls; a document
// that stopped polling (hung, or gone without a new one) must not grow memory.
constexpr std::size_t kMaxQueuedEvents = 1024;

std::string random_key() {
  std::random_device device;
  std::string key;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
    key += part;
  }
  return key;
}

int hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// JSON.stringify writes a lone UTF-16 surrogate of a page string as an
// escape ("\ud800") that has no UTF-8 form, and the JSON reader refuses the
// whole message for it. Such an escape becomes U+FFFD, as the web platform's
// own encoders do, so the rest of the text arrives. Nothing when the text has
// no surrogate escape at all (the usual case: no copy).
std::optional<std::string> with_lone_surrogates_replaced(std::string_view text) {
  if (text.find("\\ud") == std::string_view::npos && text.find("\\uD") == std::string_view::npos)
    return std::nullopt;
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    out.append(text, done, at - done);
    std::size_t length = std::min<std::size_t>(2, text.size() - at);  // any other escape
    if (text.substr(at, 2) == "\\u") {
      const int unit = hex4(text, at + 2);
      const bool paired = is_high_surrogate(unit) && text.substr(at + 6, 2) == "\\u" &&
                          is_low_surrogate(hex4(text, at + 8));
      if (paired) {
        length = 12;
      } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
        out += "\\ufffd";
        at += 6;
        done = at;
        continue;
      }
    }
    out.append(text, at, length);
    at += length;
    done = at;
  }
  out.append(text, done);
  return out;
}

std::string dump(const ipc::Json& value) {
  return value.dump(-1, ' ', false, ipc::Json::error_handler_t::replace);
}

// What the channel world posts: the key and the document id on a line each,
// then the page's message text as the page wrote it.
struct Envelope {
  std::string_view key;
  std::string_view document;
  std::string_view json;
};

std::optional<Envelope> split_envelope(std::string_view text) {
  const auto key_end = text.find('\n');
  if (key_end == std::string_view::npos) return std::nullopt;
  const auto document_end = text.find('\n', key_end + 1);
  if (document_end == std::string_view::npos) return std::nullopt;
  return Envelope{text.substr(0, key_end), text.substr(key_end + 1, document_end - key_end - 1),
                  text.substr(document_end + 1)};
}

}  // namespace

std::string ok_envelope(const ipc::Json& value) { return dump({{"ok", true}, {"value", value}}); }

std::string fail_envelope(std::string_view text) {
  return dump({{"ok", false}, {"error", std::string(text)}});
}

struct Bridge::Channels {
  struct Channel {
    std::string label;
    std::string document;  // the script's per-document id; a new one starts afresh
    std::set<std::string, std::less<>> listened;
    std::deque<ipc::Json> queued;
    Answer waiting;  // the document's standing poll
  };

  std::map<ChannelId, Channel> open;
  ChannelId next = 1;

  // To every window, or to the one labelled `window` when given.
  void deliver(std::string_view event, const ipc::Json& payload,
               std::optional<std::string_view> window = std::nullopt) {
    for (auto& [id, channel] : open) {
      if (window && channel.label != *window) continue;
      if (!channel.listened.contains(event)) continue;
      ipc::Json item = {{"event", std::string(event)}, {"payload", payload}};
      if (channel.waiting) {
        const Answer waiting = std::move(channel.waiting);
        channel.waiting = nullptr;
        waiting(ok_envelope(ipc::Json::array({std::move(item)})));
        continue;
      }
      if (channel.queued.size() == kMaxQueuedEvents) channel.queued.pop_front();
      channel.queued.push_back(std::move(item));
    }
  }
};

Bridge::Bridge(const ipc::Router& router)
    : router_(router), key_(random_key()), channels_(std::make_shared<Channels>()) {}

Bridge::~Bridge() = default;

Bridge::ChannelId Bridge::open(std::string window_label) {
  const ChannelId id = channels_->next++;
  channels_->open[id].label = std::move(window_label);
  return id;
}

void Bridge::close(ChannelId channel) { channels_->open.erase(channel); }

void Bridge::receive(ChannelId id, std::string_view document_uri, std::string_view text,
                     Answer answer) {
  const auto found = channels_->open.find(id);
  if (found == channels_->open.end()) return;
  auto& channel = found->second;
  if (!is_app_origin(document_uri)) {
    answer(fail_envelope(kForeignMessage));
    return;
  }
  const auto envelope = split_envelope(text);
  if (!envelope || envelope->key != key_) {
    answer(fail_envelope(kForeignMessage));
    return;
  }
  ipc::Json message;
  try {
    const auto repaired = with_lone_surrogates_replaced(envelope->json);
    message = repaired ? ipc::Json::parse(*repaired) : ipc::Json::parse(envelope->json);
  } catch (const ipc::Json::parse_error& error) {
    answer(fail_envelope("refused: the message is not valid JSON (at byte " +
                         std::to_string(error.byte) + ")"));
    return;
  }
  // A field of the wrong type refuses the message: a throw from here would
  // end the process inside the web engine's signal handler.
  const auto text_field = [&message](const char* name) -> std::optional<std::string> {
    const auto found = message.find(name);
    if (found == message.end()) return std::string();
    if (!found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const auto kind_field = message.is_object() ? text_field("kind") : std::nullopt;
  if (!kind_field) {
    answer(fail_envelope("refused: not a message of the command channel"));
    return;
  }
  const std::string_view document = envelope->document;
  if (document != channel.document) {
    channel = Channels::Channel{channel.label, std::string(document), {}, {}, nullptr};
  }
  const std::string& kind = *kind_field;
  const auto event = message.find("event");
  const bool has_event_name = event != message.end() && event->is_string();

  if (kind == "invoke") {
    const auto command = message.find("cmd");
    if (command == message.end() || !command->is_string()) {
      answer(fail_envelope("invoke: the command name must be a text"));
      return;
    }
    const ipc::Json args = message.value("args", ipc::Json::object());
    ipc::Reply reply([answer](bool ok, const ipc::Json& value) {
      std::string envelope =
          ok ? ok_envelope(value)
             : fail_envelope(value.is_string() ? value.get<std::string>() : dump(value));
      run_on_main([answer, envelope = std::move(envelope)] { answer(envelope); });
    });
    router_.dispatch(ipc::Caller{channel.label}, command->get<std::string>(), args, reply);
  } else if (kind == "listen" && has_event_name) {
    channel.listened.insert(event->get<std::string>());
    answer(ok_envelope(nullptr));
  } else if (kind == "unlisten" && has_event_name) {
    channel.listened.erase(event->get<std::string>());
    answer(ok_envelope(nullptr));
  } else if (kind == "poll") {
    if (channel.waiting) channel.waiting(ok_envelope(ipc::Json::array()));
    channel.waiting = nullptr;
    if (channel.queued.empty()) {
      channel.waiting = std::move(answer);
      return;
    }
    ipc::Json events(ipc::Json::array());
    for (auto& item : channel.queued) events.push_back(std::move(item));
    channel.queued.clear();
    answer(ok_envelope(events));
  } else {
    answer(fail_envelope("refused: not a message of the command channel"));
  }
}

void Bridge::emit(std::string_view event, const ipc::Json& payload) {
  run_on_main([channels = std::weak_ptr<Channels>(channels_), event = std::string(event), payload] {
    if (const auto live = channels.lock()) live->deliver(event, payload);
  });
}

void Bridge::emit_to(std::string_view window, std::string_view event, const ipc::Json& payload) {
  run_on_main([channels = std::weak_ptr<Channels>(channels_), window = std::string(window),
               event = std::string(event), payload] {
    if (const auto live = channels.lock()) live->deliver(event, payload, window);
  });
}

}  // namespace shell
