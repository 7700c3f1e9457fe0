/*
 * Keeps a bounded log of received requests behind one mutex. Append numbers each entry from a
 * counter that Clear does not reset. SetStatus later fills in the answer's HTTP status by that
 * number. ToJson copies the whole log under the lock into a JSON array, oldest first.
 */
#include "tools/devservice/request_log.h"

#include <algorithm>

namespace orvanta::devservice {

std::uint64_t RequestLog::Append(LoggedRequest entry) {
  const std::lock_guard lock(mutex_);
  entry.seq = next_++;
  entries_.push_back(std::move(entry));
  // Past kMaxEntries the oldest entry is dropped, while sequence numbers keep rising.
  if (entries_.size() > kMaxEntries) {
    entries_.pop_front();
  }
  return entries_.back().seq;
}

void RequestLog::SetStatus(std::uint64_t seq, int httpStatus) {
  const std::lock_guard lock(mutex_);
  // Searches from the newest end; a seq already dropped by the cap or by Clear matches nothing,
  // and the call does nothing.
  const auto it =
      std::find_if(entries_.rbegin(), entries_.rend(), [seq](const LoggedRequest& entry) { return entry.seq == seq; });
  if (it != entries_.rend()) {
    it->httpStatus = httpStatus;
  }
}

void RequestLog::Clear() {
  const std::lock_guard lock(mutex_);
  entries_.clear();
}

Json RequestLog::ToJson() {
  const std::lock_guard lock(mutex_);
  Json requests = Json::array();
  for (const LoggedRequest& entry : entries_) {
    Json params = Json::array();
    // Each parameter becomes a [name, value] pair, keeping the sent order and any repeated names.
    for (const auto& [name, value] : entry.params) {
      params.push_back({name, value});
    }
    requests.push_back({{"seq", entry.seq},
                        {"method", entry.method},
                        {"path", entry.path},
                        {"query", entry.query},
                        {"body", entry.body},
                        {"params", std::move(params)},
                        {"range", entry.range},
                        {"fault", entry.fault},
                        {"http_status", entry.httpStatus}});
  }
  return requests;
}

}  // namespace orvanta::devservice
