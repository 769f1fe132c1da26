#include "shell/global_shortcuts.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

#include <algorithm>
#include <map>
#include <vector>

#include "shell/gtk/accelerator.h"

// Xlib's macro would rename base::Status.
#undef Status

namespace shell {
namespace {

// How often a held combination's key is looked at until it is up.
constexpr guint kReleasePollMs = 30;

}  // namespace

// keybinder grabs the key on the X server and reports presses only (again
// and again while X repeats the held key). The release is taken from the X
// key state: after a press, the key's keycodes are polled with XQueryKeymap
// every 30 ms until none is down, which emits one release.
struct GlobalShortcuts::Impl {
  struct Binding {
    Impl* impl = nullptr;
    std::string owner;
    std::string accelerator;  // as the interface wrote it, for its events
    std::string gtk_name;
    std::vector<guint> keycodes;  // every key that produces the combination's key
    guint release_poll = 0;       // a running poll while the key is down
  };

  Listener listener;
  bool initialised = false;
  std::map<std::string, std::unique_ptr<Binding>, std::less<>> bindings;  // by GTK name

  static void on_press(const char*, void* data);
  static gboolean poll_release(gpointer data);
  void release(Binding& binding);
};

namespace {

std::vector<guint> keycodes_of(const std::string& gtk_name) {
  guint keyval = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(gtk_name.c_str(), &keyval, &modifiers);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  std::vector<guint> keycodes;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &count)) {
    for (gint i = 0; i < count; ++i) {
      if (std::find(keycodes.begin(), keycodes.end(), keys[i].keycode) == keycodes.end())
        keycodes.push_back(keys[i].keycode);
    }
    g_free(keys);
  }
  return keycodes;
}

bool any_key_down(const std::vector<guint>& keycodes) {
  char state[32] = {};
  XQueryKeymap(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), state);
  return std::any_of(keycodes.begin(), keycodes.end(), [&state](guint code) {
    return code < 256 && (state[code / 8] & (1 << (code % 8))) != 0;
  });
}

}  // namespace

void GlobalShortcuts::Impl::on_press(const char*, void* data) {
  auto& binding = *static_cast<Binding*>(data);
  binding.impl->listener(binding.owner, binding.accelerator, KeyState::Pressed);
  if (binding.release_poll == 0) {
    binding.release_poll = g_timeout_add(kReleasePollMs, poll_release, &binding);
  }
}

gboolean GlobalShortcuts::Impl::poll_release(gpointer data) {
  auto& binding = *static_cast<Binding*>(data);
  if (any_key_down(binding.keycodes)) return G_SOURCE_CONTINUE;
  binding.release_poll = 0;
  binding.impl->listener(binding.owner, binding.accelerator, KeyState::Released);
  return G_SOURCE_REMOVE;
}

void GlobalShortcuts::Impl::release(Binding& binding) {
  if (binding.release_poll != 0) g_source_remove(binding.release_poll);
  keybinder_unbind(binding.gtk_name.c_str(), on_press);
}

GlobalShortcuts::GlobalShortcuts(Listener listener) : impl_(std::make_unique<Impl>()) {
  impl_->listener = std::move(listener);
}

GlobalShortcuts::~GlobalShortcuts() {
  for (auto& [name, binding] : impl_->bindings) impl_->release(*binding);
}

base::Status GlobalShortcuts::add(const std::string& owner, const std::string& accelerator) {
  auto name = gtk_accelerator_name(accelerator);
  if (!name.ok()) return base::Error{name.error()};
  if (const auto found = impl_->bindings.find(name.value()); found != impl_->bindings.end()) {
    if (found->second->owner == owner && found->second->accelerator == accelerator)
      return base::success();
    return base::Error{"'" + accelerator + "' is registered already as '" +
                       found->second->accelerator + "' by the " + found->second->owner + " window"};
  }
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()))
    return base::Error{"global shortcuts are not supported on this display"};
  if (!impl_->initialised) {
    keybinder_init();
    impl_->initialised = true;
  }
  auto binding = std::make_unique<Impl::Binding>(
      Impl::Binding{impl_.get(), owner, accelerator, name.value(), keycodes_of(name.value()), 0});
  // keybinder answers FALSE when the X server refuses the grab: another
  // program holds the combination.
  if (!keybinder_bind(binding->gtk_name.c_str(), Impl::on_press, binding.get()))
    return base::Error{"cannot register '" + accelerator +
                       "': another program holds this key combination"};
  impl_->bindings.emplace(name.value(), std::move(binding));
  return base::success();
}

void GlobalShortcuts::remove_all(std::string_view owner) {
  std::erase_if(impl_->bindings, [this, owner](auto& entry) {
    if (entry.second->owner != owner) return false;
    impl_->release(*entry.second);
    return true;
  });
}

}  // namespace shell
