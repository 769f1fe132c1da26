#include "app/window_set.h"

#include <iostream>
#include <stdexcept>

#include "app/config.h"
#include "app/logo.h"
#include "shell/main_thread.h"
#include "shell/origin.h"

namespace app {

WindowPlan main_window_plan() {
  return {"main", config::kProductName, 1280, 800, 900, 600, config::kEntryDocument};
}

WindowSet::WindowSet(shell::WebContext& web, shell::Bridge& bridge,
                     std::function<void()> on_all_closed)
    : web_(web), bridge_(bridge), on_all_closed_(std::move(on_all_closed)) {}

shell::Window& WindowSet::open(const WindowPlan& plan) {
  if (open_.contains(plan.label))
    throw std::logic_error("a window labelled '" + plan.label + "' is open already");
  Open entry;
  entry.window = std::make_unique<shell::Window>(
      shell::WindowOptions{plan.title, plan.width, plan.height, plan.min_width, plan.min_height});
  // Without its icon the window is still fully usable.
  if (const auto icon = entry.window->set_icon_svg(embedded::kLogoSvg); !icon.ok())
    std::cerr << "window: no icon: " << icon.error() << '\n';
  // Only the main window is handed to a WebDriver session.
  const bool automated = web_.automation() && plan.label == "main";
  entry.view = std::make_unique<shell::WebView>(
      *entry.window, web_, bridge_,
      shell::WebViewOptions{plan.label, shell::app_uri(plan.document), automated});
  if (automated) web_.set_automation_view(entry.view.get());

  shell::Window& window = *entry.window;
  const std::string label = plan.label;
  window.on(shell::WindowEvent::CloseRequested, [this, label] {
    bridge_.emit("window-close-requested", {{"label", label}});
  });
  // Dropped later: the window is still inside its own destroy handler here.
  window.on(shell::WindowEvent::Destroyed,
            [this, label] { shell::run_on_main([this, label] { forget(label); }); });
  entry.view->on_close_requested([&window] { window.close(); });
  window.show();
  open_.emplace(label, std::move(entry));
  return window;
}

shell::Window* WindowSet::find(std::string_view label) const {
  const auto found = open_.find(label);
  return found == open_.end() ? nullptr : found->second.window.get();
}

void WindowSet::forget(const std::string& label) {
  const auto found = open_.find(label);
  if (found == open_.end()) return;
  if (label == "main") web_.set_automation_view(nullptr);
  open_.erase(found);
  if (open_.empty() && on_all_closed_) on_all_closed_();
}

}  // namespace app
