/*
 * Keeps the table of named native functions that page script may call, and routes each call either
 * to the caller's thread or to the serial worker. Find matches on the name and the exact argument
 * count. Call wraps the function in Run so that exceptions become a Failed outcome, while Dispatch
 * lets them through. Frame calls pass two more gates first: the name must be in the fixed frame
 * list, and the origin must be listed or accepted by the rule.
 */
#include "library/script_bridge.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "library/web_origin.h"

namespace orvanta {
namespace {

constexpr std::array<std::string_view, 4> kFrameFunctions = {"ListAdd", "ReOpenShop", "OpenWebUrl", "GetMd5WithKey"};

BridgeOutcome Run(const BridgeFunction& function, const BridgeArguments& arguments) {
  try {
    // Any exception, of any type, becomes Failed with an empty value, so reply is reached once on
    // either path.
    return {BridgeStatus::Done, function(arguments)};
  } catch (...) {
    return {BridgeStatus::Failed, {}};
  }
}

}  // namespace

void ScriptBridge::Register(std::string name, std::size_t argumentCount, BridgeThread thread, BridgeFunction function) {
  if (name.empty() || !function) {
    throw std::logic_error("a bridge function needs a name and a body");
  }
  // try_emplace leaves the map untouched when the name exists, so the first registration stays in
  // force when the throw follows.
  const auto [place, added] = entries_.try_emplace(std::move(name), Entry{argumentCount, thread, std::move(function)});
  if (!added) {
    throw std::logic_error("bridge function registered twice: " + place->first);
  }
}

const ScriptBridge::Entry* ScriptBridge::Find(std::string_view name, std::size_t argumentCount) const {
  const auto place = entries_.find(name);
  // A known name called with a different argument count is treated as unknown.
  if (place == entries_.end() || place->second.argumentCount != argumentCount) {
    return nullptr;
  }
  return &place->second;
}

std::optional<ScriptValue> ScriptBridge::Dispatch(std::string_view name, const BridgeArguments& arguments) const {
  const Entry* entry = Find(name, arguments.size());
  if (entry == nullptr) {
    return std::nullopt;
  }
  return entry->function(arguments);
}

void ScriptBridge::Call(std::string_view name, BridgeArguments arguments, BridgeReply reply) {
  const Entry* entry = Find(name, arguments.size());
  if (entry == nullptr) {
    reply({BridgeStatus::NotHandled, {}});
    return;
  }
  if (entry->thread == BridgeThread::Ui) {
    reply(Run(entry->function, arguments));
    return;
  }
  // The function is copied and the arguments and reply are moved into the job, so it does not
  // depend on the caller's vector.
  worker_.Post([function = entry->function, arguments = std::move(arguments), reply = std::move(reply)] {
    reply(Run(function, arguments));
  });
}

void ScriptBridge::AllowFrameOrigin(std::string_view address) {
  std::string origin = OriginOf(address);
  if (origin.empty()) {
    return;
  }
  std::scoped_lock lock(originsMutex_);
  frameOrigins_.insert(std::move(origin));
}

void ScriptBridge::SetFrameOriginRule(std::function<bool(std::string_view origin)> rule) {
  frameOriginRule_ = std::move(rule);
}

bool ScriptBridge::IsFrameOriginAllowed(std::string_view origin) const {
  {
    std::scoped_lock lock(originsMutex_);
    if (frameOrigins_.find(origin) != frameOrigins_.end()) {
      return true;
    }
  }
  // An empty origin is never allowed: AllowFrameOrigin never lists one, and the rule is not asked
  // about it. The rule runs outside the lock.
  return !origin.empty() && frameOriginRule_ && frameOriginRule_(origin);
}

bool ScriptBridge::IsFrameFunction(std::string_view name) {
  return std::find(kFrameFunctions.begin(), kFrameFunctions.end(), name) != kFrameFunctions.end();
}

void ScriptBridge::CallFromFrame(std::string_view origin, std::string_view name, BridgeArguments arguments,
                                 BridgeReply reply) {
  if (!IsFrameFunction(name) || !IsFrameOriginAllowed(origin)) {
    reply({BridgeStatus::NotHandled, {}});
    return;
  }
  Call(name, std::move(arguments), std::move(reply));
}

}  // namespace orvanta
