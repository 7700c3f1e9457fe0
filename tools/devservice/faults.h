#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devservice/json_text.h"

namespace orvanta::devservice {

enum class FaultKind {
  kError500,       // HTTP 500 with an HTML page
  kCloseAfter,     // connection closed after `param` bytes of the body
  kStall,          // the answer waits `param` seconds
  kIgnoreRange,    // a file's Range is ignored: the whole file with 200
  kWrongLength,    // a file is announced with Content-Length `param`
  kTokenRejected,  // a token endpoint answers {"status":401}
  kRefreshFail,    // User/refresh answers {"status":0}
  kManifestMsg,    // the manifest's msg is `param` (a text) instead of "ok"
  kBrokenRecord,   // game/list carries a broken record: `param` "bad_id" or "missing_member"
  kBody,           // the answer is HTTP 200 with `param` (a text) as its whole body
  kHugeBody,       // the answer is HTTP 200 with a JSON object of `param` bytes, made as it is sent
};

// A huge_body answer: this head, "x" padding, this tail.
inline constexpr std::string_view kHugeBodyHead = "{\"status\":1,\"msg\":\"";
inline constexpr std::string_view kHugeBodyTail = "\"}";
inline constexpr std::uint64_t kMinHugeBodyBytes = kHugeBodyHead.size() + kHugeBodyTail.size();

std::optional<FaultKind> FaultKindFromName(std::string_view name);
std::string_view FaultKindName(FaultKind kind);

// A switch set by a test: it applies to the requests that match path ("*" for
// any), kind, and the optional method and Range start, and to the next `count`
// of them (0: until reset).
struct Fault {
  std::string path;
  FaultKind kind = FaultKind::kError500;
  Json param;
  std::uint64_t count = 0;
  std::string method;
  std::optional<std::uint64_t> rangeStart;

  [[nodiscard]] std::uint64_t ParamNumber() const;
  [[nodiscard]] std::string ParamText(const std::string& fallback) const;
};

// Reads {path, kind, param, count, method, range_start}; problem says what is wrong.
std::optional<Fault> ParseFault(const Json& value, std::string& problem);

// What a fault is matched against.
struct RequestFacts {
  std::string method;
  std::string path;
  bool isFile = false;
  bool hasRange = false;
  std::optional<std::uint64_t> rangeStart;
};

// The fault switches. Safe to use from any thread.
class FaultTable {
 public:
  void Add(Fault fault);
  // Removes every switch and wakes every stalled answer.
  void Clear();
  // The first switch that applies to the request, with one of its uses taken.
  std::optional<Fault> Take(const RequestFacts& request);
  // Waits, ended early by Clear or Shutdown.
  void Stall(std::chrono::seconds duration);
  // Wakes stalled answers for good: the server is stopping.
  void Shutdown();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t generation_ = 0;
  bool shutdown_ = false;
  std::vector<Fault> faults_;
};

}  // namespace orvanta::devservice
