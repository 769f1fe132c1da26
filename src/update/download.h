#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace update {

// The one text every network failure answers (the interface shows its
// "you may be offline" message for it); the detail follows a colon.
inline constexpr std::string_view kOffline = "update server cannot be reached";

struct DownloadPolicy {
  // Only https:// addresses, unless a test setting allows the loopback
  // address over plain http.
  bool allow_loopback_http = false;
  // The whole transfer for the manifest; the longest silence for packages.
  std::chrono::milliseconds time_limit{15000};
  bool limit_is_total = true;
  std::size_t max_bytes = 0;
};

bool allowed_address(std::string_view url, const DownloadPolicy& policy);

// Fetches `url` into memory (blocking; call it off the main thread).
base::Result<std::string> download(std::string_view url, const DownloadPolicy& policy);

}  // namespace update
