#include "service/http.h"

#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include "service/curl_handle.h"

namespace orvanta {
namespace {

constexpr auto kPauseBetweenAttempts = std::chrono::milliseconds(500);
constexpr long kConnectTimeoutSeconds = 3;
constexpr const char* kUserAgent = "libcurl-agent/1.0";
// A server that accepts the connection and then sends nothing for this long ends
// the attempt, so a stalled service keeps no caller waiting past the attempts.
constexpr long kStallSeconds = 10;

// Appends a block to the answer string. Past kMaxAnswerBytes it refuses the
// block, which makes libcurl abort the transfer with a write error.
std::size_t AppendToAnswer(char* data, std::size_t size, std::size_t count, void* record) {
  auto* answer = static_cast<std::string*>(record);
  const std::size_t bytes = size * count;
  if (bytes > kMaxAnswerBytes - answer->size()) {
    return 0;
  }
  try {
    answer->append(data, bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return bytes;
}

// One attempt with a fresh handle; a POST when `body` is given.
bool PerformOnce(const std::string& url, const std::string* body, std::string& answer) {
  answer.clear();
  const CurlHandle handle(curl_easy_init());
  if (!handle) {
    return false;
  }
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  if (body != nullptr) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
  }
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  return curl_easy_perform(curl) == CURLE_OK;
}

// Tries up to kHttpAttempts times; the answer of a failed attempt is dropped, so a
// partial body never reaches the caller.
bool Perform(const std::string& url, const std::string* body, std::string& answer) {
  HttpGlobalInit();
  for (int attempt = 1; attempt <= kHttpAttempts; ++attempt) {
    if (PerformOnce(url, body, answer)) {
      return true;
    }
    answer.clear();
    if (attempt < kHttpAttempts) {
      std::this_thread::sleep_for(kPauseBetweenAttempts);
    }
  }
  return false;
}

}  // namespace

void HttpGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HttpGet(const std::string& url, std::string& answer) {
  return Perform(url, nullptr, answer);
}

bool HttpPost(const std::string& url, const std::string& body, std::string& answer) {
  return Perform(url, &body, answer);
}

std::uint64_t GetRemoteFileSize(const std::string& url) {
  HttpGlobalInit();
  const CurlHandle handle(curl_easy_init());
  if (!handle) {
    return 0;
  }
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  if (curl_easy_perform(curl) != CURLE_OK) {
    return 0;
  }
  // libcurl gives -1 when the server sent no length.
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(length);
}

std::size_t FileSinkWrite(char* data, std::size_t size, std::size_t count, void* record) {
  const auto* sink = static_cast<const FileSink*>(record);
  const std::size_t bytes = size * count;
  // A block that cannot be stored (a full disk) fails the transfer rather than
  // leaving a hole in a segment that would pass as complete.
  if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
    return 0;
  }
  sink->received->fetch_add(bytes, std::memory_order_relaxed);
  return sink->stopByte->load(std::memory_order_relaxed) != 0 ? 0 : bytes;
}

}  // namespace orvanta
