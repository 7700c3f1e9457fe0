/*
 * Keeps the test switches that change the server's answers. ParseFault checks an admin JSON object
 * and turns it into a Fault. FaultTable holds the faults in insertion order under one mutex, and
 * Take hands back a copy of the first fault that matches and uses up one of its count. Stall
 * blocks a handler thread on a condition variable until it times out, Clear bumps the generation,
 * or Shutdown is set. Kind names convert both ways through a single table.
 */
#include "tools/devservice/faults.h"

#include <algorithm>
#include <array>
#include <utility>

#include "tools/devservice/manifest.h"

namespace orvanta::devservice {
namespace {

// Both lookups below scan this table in a linear search.
constexpr std::array<std::pair<FaultKind, std::string_view>, 11> kKindNames{{
    {FaultKind::kError500, "error500"},
    {FaultKind::kCloseAfter, "close_after"},
    {FaultKind::kStall, "stall"},
    {FaultKind::kIgnoreRange, "ignore_range"},
    {FaultKind::kWrongLength, "wrong_length"},
    {FaultKind::kTokenRejected, "token_rejected"},
    {FaultKind::kRefreshFail, "refresh_fail"},
    {FaultKind::kManifestMsg, "manifest_msg"},
    {FaultKind::kBrokenRecord, "broken_record"},
    {FaultKind::kBody, "body"},
    {FaultKind::kHugeBody, "huge_body"},
}};

// The endpoints on which token_rejected can act.
bool IsTokenEndpoint(const std::string& path) {
  return path == "/User/info" || path == "/game/add" || path == "/game/del" || path == "/user/check";
}

// Whether a kind of fault can act on this request at all, so that a switch is
// not used up by requests it could not change.
bool KindApplies(FaultKind kind, const RequestFacts& request) {
  switch (kind) {
    case FaultKind::kError500:
    case FaultKind::kStall:
    case FaultKind::kWrongLength:
    case FaultKind::kBody:
    case FaultKind::kHugeBody:
      return true;
    case FaultKind::kCloseAfter:
      // A HEAD answer has no body that could be cut off.
      return request.method != "HEAD";
    case FaultKind::kIgnoreRange:
      // Only a GET of a file that carries a Range header.
      return request.isFile && request.method == "GET" && request.hasRange;
    case FaultKind::kTokenRejected:
      return IsTokenEndpoint(request.path);
    case FaultKind::kRefreshFail:
      return request.path == "/User/refresh";
    case FaultKind::kManifestMsg:
      return request.path == kManifestPath;
    case FaultKind::kBrokenRecord:
      return request.path == "/game/list";
  }
  // Reached only for a value outside the listed enumerators.
  return false;
}

bool Matches(const Fault& fault, const RequestFacts& request) {
  // All four checks must hold, so a "*" switch of kind refresh_fail still matches only
  // /User/refresh. A rangeStart of 0 does not match a request with no Range, because an empty
  // optional never equals a value.
  return (fault.path == "*" || fault.path == request.path) &&
         (fault.method.empty() || fault.method == request.method) &&
         (!fault.rangeStart || fault.rangeStart == request.rangeStart) && KindApplies(fault.kind, request);
}

}  // namespace

std::optional<FaultKind> FaultKindFromName(std::string_view name) {
  for (const auto& [kind, kindName] : kKindNames) {
    if (kindName == name) {
      return kind;
    }
  }
  return std::nullopt;
}

std::string_view FaultKindName(FaultKind kind) {
  for (const auto& [entryKind, name] : kKindNames) {
    if (entryKind == kind) {
      return name;
    }
  }
  // An unlisted kind gives an empty view.
  return {};
}

std::uint64_t Fault::ParamNumber() const {
  // A param that is missing, text or negative gives 0.
  return param.is_number_unsigned() ? param.get<std::uint64_t>() : 0;
}

std::string Fault::ParamText(const std::string& fallback) const {
  return param.is_string() ? param.get<std::string>() : fallback;
}

std::optional<Fault> ParseFault(const Json& value, std::string& problem) {
  Fault fault;
  // An empty path is refused. Only "*" matches every path.
  if (!value.contains("path") || !value["path"].is_string() || value["path"].get<std::string>().empty()) {
    problem = "\"path\" must be a request path or \"*\"";
    return std::nullopt;
  }
  fault.path = value["path"].get<std::string>();
  const std::optional<FaultKind> kind = value.contains("kind") && value["kind"].is_string()
                                            ? FaultKindFromName(value["kind"].get<std::string>())
                                            : std::nullopt;
  if (!kind) {
    problem = "\"kind\" must name a fault kind";
    return std::nullopt;
  }
  fault.kind = *kind;
  // A missing param becomes JSON null.
  fault.param = value.value("param", Json());
  // These four kinds act on a byte count or a number of seconds, so their param must be an
  // unsigned number.
  const bool needsBytes = fault.kind == FaultKind::kCloseAfter || fault.kind == FaultKind::kStall ||
                          fault.kind == FaultKind::kWrongLength || fault.kind == FaultKind::kHugeBody;
  if (needsBytes && !fault.param.is_number_unsigned()) {
    problem = "\"param\" must be a whole number of bytes or seconds for this kind";
    return std::nullopt;
  }
  // The head is 19 bytes and the tail 2, so a huge_body needs at least 21 bytes to fit both.
  if (fault.kind == FaultKind::kHugeBody && fault.param.get<std::uint64_t>() < kMinHugeBodyBytes) {
    problem = "\"param\" must be at least " + std::to_string(kMinHugeBodyBytes) + " bytes for huge_body";
    return std::nullopt;
  }
  if (fault.kind == FaultKind::kBody && !fault.param.is_null() && !fault.param.is_string()) {
    problem = "\"param\" must be the body's text";
    return std::nullopt;
  }
  // A missing param is allowed. Any other value must be one of the two texts, compared as JSON
  // values.
  if (fault.kind == FaultKind::kBrokenRecord && !fault.param.is_null() && fault.param != "bad_id" &&
      fault.param != "missing_member") {
    problem = "\"param\" must be \"bad_id\" or \"missing_member\"";
    return std::nullopt;
  }
  // A missing count means 0, which keeps the switch until reset.
  const Json count = value.value("count", Json(std::uint64_t{0}));
  if (!count.is_number_unsigned()) {
    problem = "\"count\" must be a whole number";
    return std::nullopt;
  }
  fault.count = count.get<std::uint64_t>();
  // With no method the empty string matches any method.
  if (value.contains("method")) {
    if (!value["method"].is_string()) {
      problem = "\"method\" must be a text";
      return std::nullopt;
    }
    fault.method = value["method"].get<std::string>();
  }
  if (value.contains("range_start")) {
    if (!value["range_start"].is_number_unsigned()) {
      problem = "\"range_start\" must be a byte offset";
      return std::nullopt;
    }
    fault.rangeStart = value["range_start"].get<std::uint64_t>();
  }
  return fault;
}

void FaultTable::Add(Fault fault) {
  const std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void FaultTable::Clear() {
  {
    const std::lock_guard lock(mutex_);
    faults_.clear();
    // The generation bump lets each Stall waiter see that a Clear happened after its wait began.
    ++generation_;
  }
  // All waiters are woken after the lock is released.
  wake_.notify_all();
}

std::optional<Fault> FaultTable::Take(const RequestFacts& request) {
  const std::lock_guard lock(mutex_);
  const auto it = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) { return Matches(f, request); });
  if (it == faults_.end()) {
    return std::nullopt;
  }
  // The copy is taken before the decrement, so the caller sees the count as it was before this
  // use. With count 1, the caller gets count 1 and the entry is erased.
  Fault taken = *it;
  // A count of 0 is never decremented, so such a switch stays until Clear.
  if (it->count > 0 && --it->count == 0) {
    faults_.erase(it);
  }
  return taken;
}

void FaultTable::Stall(std::chrono::seconds duration) {
  std::unique_lock lock(mutex_);
  // Recording the generation at entry means only a Clear made during this wait ends it. Earlier
  // Clears do not.
  const std::uint64_t generation = generation_;
  // The predicate guards against spurious wakeups. Without Clear or Shutdown the wait lasts the
  // full duration.
  wake_.wait_for(lock, duration, [&] { return shutdown_ || generation_ != generation; });
}

void FaultTable::Shutdown() {
  {
    const std::lock_guard lock(mutex_);
    // shutdown_ is never reset, so every later Stall returns at once.
    shutdown_ = true;
  }
  wake_.notify_all();
}

}  // namespace orvanta::devservice
