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

  // The key the document-start script carries; see bridge_script().
  const std::string& key() const { return key_; }

  ChannelId open(std::string window_label);
  void close(ChannelId channel);

  // One message from the document currently shown at `document_uri`.
  // Messages from any other origin, or without the key, are refused.
  void receive(ChannelId channel, std::string_view document_uri, std::string_view message,
               Answer answer);

  void emit(std::string_view event, const ipc::Json& payload) override;

 private:
  struct Channels;

  const ipc::Router& router_;
  std::string key_;
  std::shared_ptr<Channels> channels_;  // shared with queued event deliveries
};

// Answer envelopes, as the document-start script reads them.
std::string ok_envelope(const ipc::Json& value);
std::string fail_envelope(std::string_view text);

}  // namespace shell
