#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "tools/devservice/form_params.h"
#include "tools/devservice/json_text.h"

namespace orvanta::devservice {

// One received request as a test sees it: the raw query and body as they came
// over the wire, the decoded parameters in the order sent, the Range header,
// the fault applied (its kind name, or empty) and the HTTP status answered
// (0 until the answer is made).
struct LoggedRequest {
  std::uint64_t seq = 0;
  std::string method;
  std::string path;
  std::string query;
  std::string body;
  Params params;
  std::string range;
  std::string fault;
  int httpStatus = 0;
};

// The requests received since start or the last Clear, oldest first, the most
// recent kMaxEntries of them. Safe to use from any thread.
class RequestLog {
 public:
  static constexpr std::size_t kMaxEntries = 20'000;

  // Records the request and returns its sequence number.
  std::uint64_t Append(LoggedRequest entry);
  void SetStatus(std::uint64_t seq, int httpStatus);
  void Clear();
  Json ToJson();

 private:
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::deque<LoggedRequest> entries_;
};

}  // namespace orvanta::devservice
