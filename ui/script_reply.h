#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "library/script_value.h"

namespace orvanta {

// The texts with which a page's promise is rejected.
inline constexpr const char* kNotHandled = "not handled";
inline constexpr const char* kFailed = "failed";

// The pending answer to one message of the bridge script; it settles the page's
// promise once. Use and release it on the UI thread only. An answer never given
// rejects the promise with "not handled" when the object goes.
class ScriptReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~ScriptReply();
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  void Return(const ScriptValue& value);
  // `json` is a JSON text (an object, an array, a literal).
  void ReturnJson(const std::string& json);
  void Fail(const std::string& message);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

using ScriptReplyPtr = std::shared_ptr<ScriptReply>;

}  // namespace orvanta
