#include "update/download.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace update {
namespace {

// Filled by write_body; too_large tells a cap-exceeding stop apart from other transfer errors.
struct Sink {
  std::string body;
  std::size_t max_bytes;
  bool too_large = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  // With max_bytes 1000 and 900 bytes held, a 200-byte chunk is refused whole; returning fewer
  // bytes than given makes curl stop with a write error.
  if (sink.body.size() + bytes > sink.max_bytes) {
    sink.too_large = true;
    return 0;  // ends the transfer
  }
  sink.body.append(data, bytes);
  return bytes;
}

// curl_global_init is not thread-safe, so call_once runs it once per process.
void start_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool allowed_address(std::string_view url, const DownloadPolicy& policy) {
  if (url.starts_with("https://")) return true;
  if (!policy.allow_loopback_http) return false;
  return url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/");
}

base::Result<std::string> download(std::string_view url, const DownloadPolicy& policy) {
  if (!allowed_address(url, policy))
    return base::Error{"update address must use https: " + std::string(url)};
  start_curl();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 curl_easy_cleanup);
  if (!curl) return base::Error{"cannot start a download"};
  const std::string address(url);
  Sink sink{{}, policy.max_bytes, false};
  char error[CURL_ERROR_SIZE] = {};
  // Milliseconds rounded up to whole seconds for the stall limit: 1500 ms gives 2, and 1 ms gives
  // 1 rather than 0.
  const long seconds = static_cast<long>((policy.time_limit.count() + 999) / 1000);
  curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR,
                   policy.allow_loopback_http ? "http,https" : "https");
  // Redirects may lead only to https, even after a loopback http start.
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(policy.time_limit.count()));
  if (policy.limit_is_total) {
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(policy.time_limit.count()));
  } else {
    // Any length of download, as long as bytes keep arriving.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, seconds);
  }
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "stelvane-prompter-updater");

  const CURLcode code = curl_easy_perform(curl.get());
  // Checked before the curl code, since the refused write also makes the transfer fail and would
  // otherwise read as being offline.
  if (sink.too_large) return base::Error{"update download is larger than expected"};
  if (code != CURLE_OK) {
    return base::Error{std::string(kOffline) + ": " +
                       (error[0] != '\0' ? error : curl_easy_strerror(code))};
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Any status but 200, other 2xx answers included, is a failure.
  if (status != 200)
    return base::Error{std::string(kOffline) + ": the server answered " + std::to_string(status)};
  return std::move(sink.body);
}

}  // namespace update
