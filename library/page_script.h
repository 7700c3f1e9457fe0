#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/script_value.h"

namespace orvanta {

// The pages as native code sees them: named page functions to call and page
// addresses to load. Callable from any thread; one thread's calls reach the page
// in the order they were made. The window host implements it; tests record.
class PageScript {
 public:
  virtual ~PageScript() = default;

  // Calls a function of the page now shown with up to three values and waits for
  // its result (an async page function is awaited). Empty when the call failed,
  // for example because the page now shown has no such function; callers go on.
  virtual std::optional<ScriptValue> CallPage(std::string_view name, std::vector<ScriptValue> arguments) = 0;

  // Replaces the page shown in the window with the one at `address`.
  virtual void LoadPage(std::string_view address) = 0;
};

// The page addresses the program loads.
inline constexpr const char* kUpdatePage = "this://app/update/update.html";
inline constexpr const char* kLoginPage = "this://app/login/login.html";
inline constexpr const char* kMainPage = "this://app/main/main.html";

}  // namespace orvanta
