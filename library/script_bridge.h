#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "library/script_argument.h"
#include "library/script_value.h"
#include "library/serial_worker.h"

namespace orvanta {

// Where a bridge function runs.
enum class BridgeThread {
  // Inside the page's call on the UI thread; it must return quickly.
  Ui,
  // On the bridge's one serial worker thread, after every earlier call of such a
  // function has finished; the page's promise settles when it is done. For the
  // functions that wait on the network or on time (StartGame, ListAdd,
  // ListRemove, Stop, AddLocalGame), so the window never freezes. They may run
  // while Ui functions run: the state they share needs its own locking.
  SerialWorker,
};

using BridgeArguments = std::vector<ScriptArgument>;
using BridgeFunction = std::function<ScriptValue(const BridgeArguments&)>;

enum class BridgeStatus {
  Done,        // the function ran; `value` is its result
  NotHandled,  // no function of that name takes that many arguments (or a frame may not call it); nothing ran
  Failed,      // the function threw; the page sees a rejected promise
};

struct BridgeOutcome {
  BridgeStatus status = BridgeStatus::NotHandled;
  ScriptValue value;
};

// Receives the outcome of a call: on the calling thread for Ui functions and
// unhandled calls, on the serial worker thread for SerialWorker functions.
using BridgeReply = std::function<void(BridgeOutcome)>;

// The table of native functions that page script calls as view.Name(args...).
// A call matches an entry only when the name is equal, case-sensitively, and
// the number of arguments is exactly the entry's count; anything else is not
// handled and runs nothing. The table knows nothing of the UI engine: the
// engine layer turns page calls into Call() and outcomes into promises.
//
// Register every function before the first page loads; the table itself is not
// guarded. The list of frame origins is, and may be filled from any thread.
class ScriptBridge {
 public:
  ScriptBridge() = default;
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // One function per name: registering a name twice throws std::logic_error.
  void Register(std::string name, std::size_t argumentCount, BridgeThread thread, BridgeFunction function);

  // Runs the matching function on the calling thread, whatever its marking, and
  // returns its result; nothing when no entry matches. An exception of the
  // function passes to the caller. For native callers and tests.
  std::optional<ScriptValue> Dispatch(std::string_view name, const BridgeArguments& arguments) const;

  // A page's call: runs the matching function as its entry's thread says and
  // hands the outcome to `reply` exactly once. Never throws from the function.
  void Call(std::string_view name, BridgeArguments arguments, BridgeReply reply);

  // Pages shown in frames may ask for a few functions (ListAdd, ReOpenShop,
  // OpenWebUrl, GetMd5WithKey), and only from the platform's own origins.
  // AllowFrameOrigin takes a web address (the service's, a manifest address)
  // and allows its origin; see OriginOf.
  void AllowFrameOrigin(std::string_view address);
  // Asked at each frame call whose origin is not listed, for origins known only
  // later or that may change (the manifest's addresses). Set it before the first
  // page loads, like the functions.
  void SetFrameOriginRule(std::function<bool(std::string_view origin)> rule);
  [[nodiscard]] bool IsFrameOriginAllowed(std::string_view origin) const;
  [[nodiscard]] static bool IsFrameFunction(std::string_view name);
  // A frame's call: not handled unless its origin is allowed and the name is a
  // frame function; otherwise as Call.
  void CallFromFrame(std::string_view origin, std::string_view name, BridgeArguments arguments, BridgeReply reply);

 private:
  struct Entry {
    std::size_t argumentCount;
    BridgeThread thread;
    BridgeFunction function;
  };

  [[nodiscard]] const Entry* Find(std::string_view name, std::size_t argumentCount) const;

  std::map<std::string, Entry, std::less<>> entries_;
  mutable std::mutex originsMutex_;
  std::set<std::string, std::less<>> frameOrigins_;
  std::function<bool(std::string_view)> frameOriginRule_;
  SerialWorker worker_;
};

}  // namespace orvanta
