#pragma once
#include <functional>
#include <memory>
#include <string>

namespace shell {

class Bridge;
class WebContext;
class Window;

struct WebViewOptions {
  std::string label;  // the window's label, as the document sees it in __SHELL__.window
  std::string uri;    // an address of the application's origin
  bool controlled_by_automation = false;
  // Off: files dropped on the window are not taken at all.
  bool accept_file_drops = true;
};

// The web view filling one window: loads the interface, carries the command
// channel to the bridge and keeps navigation inside the application's origin
// (web addresses go to the system browser). Main thread only.
class WebView {
 public:
  WebView(Window& window, WebContext& context, Bridge& bridge, const WebViewOptions& options);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  const std::string& label() const;
  // The document called window.close(), or a WebDriver session ended.
  void on_close_requested(std::function<void()> callback);
  // The first document could not be loaded.
  void on_start_failed(std::function<void()> callback);

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
