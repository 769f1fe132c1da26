#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/events.h"
#include "ipc/router.h"

namespace shell {

// The core's end of every window's command channel. Each web view opens one
// channel; the document's script (bridge_script) sends JSON messages that
// invoke commands through the router, subscribe to events and wait for them.
//
// Main thread only, except emit(), which any thread may call.
class Bridge final : public ipc::EventSink {
 public:
  using ChannelId = std::uint64_t;
  // Receives one answer envelope (JSON text); always called on the main thread.
  using Answer = std::function<void(std::string envelope)>;

  explicit Bridge(const ipc::Router& router);
  ~Bridge() override;
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The key the channel world's script carries; see channel_script().
  const std::string& key() const { return key_; }

  ChannelId open(std::string window_label);
  void close(ChannelId channel);

  // One message from the document currently shown at `document_uri`.
  // Messages from any other origin, or without the key, are refused. A lone
  // UTF-16 surrogate escaped in the text (the page's strings may hold one)
  // is read as U+FFFD; a text that is still no JSON is refused as such.
  void receive(ChannelId channel, std::string_view document_uri, std::string_view message,
               Answer answer);

  void emit(std::string_view event, const ipc::Json& payload) override;
  // The event for the window labelled `window` only (if it listens). Any thread.
  void emit_to(std::string_view window, std::string_view event, const ipc::Json& payload);

 private:
  struct Channels;

  const ipc::Router& router_;
  std::string key_;
  std::shared_ptr<Channels> channels_;  // shared with queued event deliveries
};

// The refusal of a message that does not come from the channel of one of the
// application's own documents.
inline constexpr std::string_view kForeignMessage =
    "refused: the message does not come from the application's own document";

// Answer envelopes, as the document-start script reads them.
std::string ok_envelope(const ipc::Json& value);
std::string fail_envelope(std::string_view text);

}  // namespace shell
