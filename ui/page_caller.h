#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/script_value.h"

namespace orvanta {

// Calls global functions of the page shown in one web view (see
// PageScript::CallPage). A call from a worker is posted to the UI thread, made
// there and waited for. A call on the UI thread is sent at once and not waited
// for, since the UI thread must never wait on the page: it returns an empty
// value, as a call whose result is not used. Every waiting call ends: with the
// page function's result, or empty when the function is missing or throws, or
// when the page is replaced or the window closes before it returns.
class PageCaller {
 public:
  explicit PageCaller(WebKitWebView* view);
  // UI thread: calls still waiting end empty.
  ~PageCaller();
  PageCaller(const PageCaller&) = delete;
  PageCaller& operator=(const PageCaller&) = delete;

  std::optional<ScriptValue> Call(std::string_view name, std::vector<ScriptValue> arguments);

  // UI thread: every call still waiting ends empty.
  void FailPending();
  // UI thread: the view is going; this and every later call end empty.
  void Close();

 private:
  struct Pending;

  void Issue(const std::string& name, const std::vector<ScriptValue>& arguments, std::shared_ptr<Pending> pending);
  static void Finished(GObject* source, GAsyncResult* result, gpointer data);

  WebKitWebView* view_;
  std::atomic<bool> closed_{false};
  std::vector<std::shared_ptr<Pending>> pending_;
};

}  // namespace orvanta
