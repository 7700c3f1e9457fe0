#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/script_value.h"

namespace orvanta {

// The outcome of a call into page script.
struct CallResult {
  enum class Status {
    // The page function returned (or its promise settled); `value` holds the
    // result: a text as Utf8Text, a number as Integer, a boolean as Boolean,
    // anything else as undefined.
    Returned,
    // Made on the UI thread: the call was sent to the page in order but not
    // waited for (the UI thread never waits on the page); `value` is undefined.
    NotAwaited,
    // The call did not succeed: no such function on the page now shown, the
    // function threw, the page was replaced or the window closed before the call
    // finished. `error` says why, for diagnostics only. Callers may ignore it.
    Failed,
  };

  Status status = Status::Failed;
  ScriptValue value;
  std::string error;

  [[nodiscard]] bool Failed() const { return status == Status::Failed; }
};

// Calls into the page shown in the program's window. The window host implements
// it; core code and its tests depend only on this interface.
class PageScript {
 public:
  virtual ~PageScript() = default;

  // Calls the global function `name` of the page now shown with the given
  // arguments (0 to 3 in practice) and, on any thread but the UI thread, waits
  // for it, also for a promise it returns (a message box returns once dismissed).
  // Calls made by one thread reach the page in the order they were made. Never
  // throws; a failure is reported in the result.
  virtual CallResult CallPage(std::string_view name, std::vector<ScriptValue> arguments) = 0;

  // Replaces the page shown in the window by the page at `address` (for example
  // "this://app/login/login.html"). From any thread; does not wait for the load.
  virtual void LoadPage(std::string address) = 0;
};

}  // namespace orvanta
