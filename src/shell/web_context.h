#pragma once
#include <memory>

#include "shell/ui_files.h"

namespace shell {

class WebView;

// The web engine's shared state for every window: the app: scheme serving
// the interface files, and (only when asked for) WebDriver automation.
// Main thread only.
class WebContext {
 public:
  WebContext(std::unique_ptr<UiFiles> files, bool automation);
  ~WebContext();
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  bool automation() const;
  // The web view a WebDriver session is given to control.
  void set_automation_view(WebView* view);

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
