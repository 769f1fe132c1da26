#include "shell/single_instance.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

// One instance per user session: a named mutex in the session's namespace.
// The first instance also owns a message-only window named after the
// application; a later start posts it a message, which the first instance's
// main thread receives through its message loop.
namespace shell {
namespace {

constexpr wchar_t kWindowClass[] = L"StelvanePrompterInstance";
constexpr UINT kNoticeMessage = WM_APP + 1;
// A later start may come while the first one is between taking the mutex and
// creating its window.
constexpr int kKnockAttempts = 20;
constexpr std::chrono::milliseconds kKnockPause{100};

std::wstring wide(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

}  // namespace

struct SingleInstance::Impl {
  HANDLE mutex = nullptr;
  HWND window = nullptr;
  std::function<void()> on_notice;

  ~Impl() {
    if (window) DestroyWindow(window);
    if (mutex) CloseHandle(mutex);  // the last handle: the next start is the first again
  }
};

namespace {

LRESULT CALLBACK instance_window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kNoticeMessage) {
    auto* impl = reinterpret_cast<SingleInstance::Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (impl && impl->on_notice) impl->on_notice();
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

bool register_window_class() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = instance_window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool knock(const std::wstring& name) {
  for (int attempt = 0; attempt < kKnockAttempts; ++attempt) {
    if (const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, name.c_str())) {
      return PostMessageW(window, kNoticeMessage, 0, 0);
    }
    std::this_thread::sleep_for(kKnockPause);
  }
  return false;
}

std::string error_text(const char* step) {
  return std::string(step) + " failed with error " + std::to_string(GetLastError());
}

}  // namespace

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim(std::string_view identifier,
                                            std::function<void()> on_notice) {
  const std::wstring name = wide(identifier);
  auto impl = std::make_unique<Impl>();
  impl->on_notice = std::move(on_notice);
  impl->mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + name + L".instance").c_str());
  if (!impl->mutex) return {Outcome::Failed, nullptr, error_text("creating the instance mutex")};
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    knock(name);  // an instance that does not answer still holds the mutex
    return {Outcome::AlreadyRunning, nullptr, {}};
  }
  if (!register_window_class()) {
    return {Outcome::Failed, nullptr, error_text("registering the instance window")};
  }
  impl->window = CreateWindowExW(0, kWindowClass, name.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!impl->window) return {Outcome::Failed, nullptr, error_text("creating the instance window")};
  SetWindowLongPtrW(impl->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl.get()));
  return {Outcome::First, std::make_unique<SingleInstance>(std::move(impl)), {}};
}

}  // namespace shell
