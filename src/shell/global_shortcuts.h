#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace shell {

enum class KeyState { Pressed, Released };

// Key combinations that reach the application whichever program has the
// focus. Each is registered for an owner (a window's label) and reported to
// the listener with that owner: a press (again and again while the keyboard
// repeats the held key) and, once the key is up, one release.
//
// Main thread only. Calls run in the order they are made, so an
// unregistration always undoes the registrations made before it.
class GlobalShortcuts {
 public:
  using Listener =
      std::function<void(const std::string& owner, const std::string& accelerator, KeyState state)>;

  explicit GlobalShortcuts(Listener listener);
  ~GlobalShortcuts();  // releases every combination still held
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // `accelerator` is the interface's text (see gtk/accelerator.h). Fails for
  // an accelerator that names no key, one another owner registered, or one
  // another program holds. Registering it again for the same owner succeeds.
  base::Status add(const std::string& owner, const std::string& accelerator);
  // Releases everything `owner` registered.
  void remove_all(std::string_view owner);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
