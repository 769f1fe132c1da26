#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace shell {

// One running instance per user session. Linux: a lock file plus a local
// socket in the user's runtime folder; Windows: a named mutex plus a message
// to a message-only window. The first instance holds the lock and listens; a
// later one finds the lock taken, sends a notice and ends.
class SingleInstance {
 public:
  enum class Outcome { First, AlreadyRunning, Failed };
  struct Claim {
    Outcome outcome;
    std::unique_ptr<SingleInstance> guard;  // First: held for the life of the process
    std::string error;                      // Failed
  };

  // `on_notice` runs on the main thread each time a later start knocks.
  static Claim claim(std::string_view identifier, std::function<void()> on_notice);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Made by claim(); Impl is private to the platform file.
  struct Impl;
  explicit SingleInstance(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
