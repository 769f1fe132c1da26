#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/bridge.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/window_impl.h"
#include "shell/webview.h"

namespace shell {

// Replies the document is waiting for, answered on the main thread once the
// bridge has them. Dropped with the document (a reply to a page that is gone
// has nobody to reach).
class PendingReplies {
 public:
  std::uint64_t add(WebKitScriptMessageReply* reply, JSCContext* context);
  void answer(std::uint64_t id, const std::string& envelope);
  void clear() { replies_.clear(); }

 private:
  struct Unref {
    void operator()(WebKitScriptMessageReply* reply) const {
      webkit_script_message_reply_unref(reply);
    }
  };
  struct Pending {
    std::unique_ptr<WebKitScriptMessageReply, Unref> reply;
    gtk::GObjectPtr<JSCContext> context;
  };
  std::map<std::uint64_t, Pending> replies_;
  std::uint64_t next_ = 1;
};

struct WebView::Impl {
  Impl(Bridge& bridge, std::string label) : bridge(bridge), label(std::move(label)) {}

  Bridge& bridge;
  std::string label;
  Bridge::ChannelId channel = 0;
  GtkWidget* widget = nullptr;  // owned by its window; null once destroyed
  gtk::GObjectPtr<WebKitUserContentManager> content;
  std::shared_ptr<PendingReplies> pending = std::make_shared<PendingReplies>();
  std::function<void()> close_requested;
  std::function<void()> start_failed;
  bool started = false;                 // the first document has loaded
  Window::Impl* window_impl = nullptr;  // the window it fills, which outlives it
};

}  // namespace shell
