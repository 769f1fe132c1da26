/*
 * Plans the main and overlay windows and keeps the open windows by label. open makes a shell
 * window and its web view from a plan, wires their close events and stores both. A window's
 * Destroyed event is handed back to the main loop and reaches forget. forget drops the entry,
 * calls on_closed, and calls on_all_closed when the set has become empty. Closing the main window
 * also closes the overlay after a grace period.
 */
#include "app/window_set.h"

#include <iostream>
#include <stdexcept>

#include "app/command_table.h"
#include "app/config.h"
#include "app/logo.h"
#include "shell/main_thread.h"
#include "shell/origin.h"

namespace app {

namespace {

// Percent-encodes all but the unreserved characters, as encodeURIComponent.
std::string uri_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Each byte is handled alone: a multi-byte UTF-8 character becomes one escape per byte, as
  // encodeURIComponent does.
  for (const unsigned char c : text) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                            c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble, then the low one: a space (0x20) gives "%20".
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

WindowPlan main_window_plan() {
  // The fields in order are the label, the title, 1280 by 800, a minimum of 900 by 600, and the
  // entry document.
  return {"main", config::kProductName, 1280, 800, 900, 600, config::kEntryDocument};
}

WindowPlan overlay_window_plan(std::string_view script_id, std::string title) {
  WindowPlan plan{std::string(kOverlayWindow),
                  std::move(title),
                  900,
                  200,
                  420,
                  40,
                  std::string(config::kEntryDocument) + "#overlay"};
  // For example, the script id "a b" gives "...#overlay/a%20b"; an empty id leaves plain
  // "#overlay".
  if (!script_id.empty()) plan.document += "/" + uri_component(script_id);
  plan.decorated = false;
  plan.keep_above = true;
  plan.transparent = true;
  plan.visible = false;
  plan.accept_file_drops = false;
  return plan;
}

WindowSet::WindowSet(shell::WebContext& web, shell::Bridge& bridge,
                     std::function<void()> on_all_closed)
    : web_(web), bridge_(bridge), on_all_closed_(std::move(on_all_closed)) {}

shell::Window& WindowSet::open(const WindowPlan& plan) {
  // Checked before anything is made, so a taken label throws with no window created.
  if (open_.contains(plan.label))
    throw std::logic_error("a window labelled '" + plan.label + "' is open already");
  Open entry;
  entry.window = std::make_unique<shell::Window>(
      shell::WindowOptions{plan.title, plan.width, plan.height, plan.min_width, plan.min_height,
                           plan.decorated, plan.keep_above, plan.transparent});
  // Without its icon the window is still fully usable.
  if (const auto icon = entry.window->set_icon_svg(embedded::kLogoSvg); !icon.ok())
    std::cerr << "window: no icon: " << icon.error() << '\n';
  // A WebDriver session starts on the main window; every other window is a
  // further top-level browsing context of the same session.
  entry.view = std::make_unique<shell::WebView>(
      *entry.window, web_, bridge_,
      shell::WebViewOptions{plan.label, shell::app_uri(plan.document), web_.automation(),
                            plan.accept_file_drops});
  // Only the main window becomes the automation view, and only when the web context runs under
  // automation.
  if (web_.automation() && plan.label == kMainWindow) web_.set_automation_view(entry.view.get());

  shell::Window& window = *entry.window;
  const std::string label = plan.label;
  // The handler only reports the request to the interface; it does not close the window itself.
  window.on(shell::WindowEvent::CloseRequested, [this, label] {
    bridge_.emit("window-close-requested", {{"label", label}});
  });
  // Dropped later: the window is still inside its own destroy handler here.
  window.on(shell::WindowEvent::Destroyed,
            [this, label] { shell::run_on_main([this, label] { forget(label); }); });
  // A close the page asks for closes the window, which then leads through Destroyed to forget.
  entry.view->on_close_requested([&window] { window.close(); });
  if (label == kOverlayWindow) {
    entry.view->on_start_failed([this, &window] {
      bridge_.emit("overlay-closed", nullptr);
      window.close();
    });
  }
  if (plan.visible) window.show();
  // The window and view live behind unique_ptrs, so the references captured above stay valid after
  // the entry moves into the map.
  open_.emplace(label, std::move(entry));
  return window;
}

shell::Window* WindowSet::find(std::string_view label) const {
  const auto found = open_.find(label);
  return found == open_.end() ? nullptr : found->second.window.get();
}

void WindowSet::on_closed(std::function<void(const std::string& label)> callback) {
  on_closed_ = std::move(callback);
}

void WindowSet::forget(const std::string& label) {
  const auto found = open_.find(label);
  // A label already forgotten is ignored.
  if (found == open_.end()) return;
  if (label == kMainWindow) {
    // The automation view is cleared before the erase below destroys the view.
    web_.set_automation_view(nullptr);
    if (find(kOverlayWindow)) {
      // The lookup is repeated when the timer fires, because the overlay may have closed during
      // the grace period.
      shell::run_on_main_after(kOverlayGrace, [this] {
        if (shell::Window* overlay = find(kOverlayWindow)) overlay->close();
      });
    }
  }
  open_.erase(found);
  // Runs after the erase, so find(label) already answers nullptr inside the callbacks.
  if (on_closed_) on_closed_(label);
  if (open_.empty() && on_all_closed_) on_all_closed_();
}

}  // namespace app
