/*
 * Wraps a WebKit script-message reply so that it is answered once. Return, ReturnJson and Fail
 * each answer the reply, release it and clear reply_, after which all three and the destructor
 * leave it alone. The context is kept to build the JavaScript values that are returned.
 */
#include "ui/script_reply.h"

#include "ui/glib_ptr.h"
#include "ui/js_values.h"

namespace orvanta {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

ScriptReply::~ScriptReply() {
  if (reply_ != nullptr) {
    // A reply never answered is rejected with kNotHandled before it is released.
    webkit_script_message_reply_return_error_message(reply_, kNotHandled);
    webkit_script_message_reply_unref(reply_);
  }
  g_object_unref(context_);
}

void ScriptReply::Return(const ScriptValue& value) {
  if (reply_ == nullptr) {
    return;
  }
  GObjectPtr<JSCValue> result(NewJsValue(context_, value));
  webkit_script_message_reply_return_value(reply_, result.get());
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

void ScriptReply::ReturnJson(const std::string& json) {
  if (reply_ == nullptr) {
    return;
  }
  GObjectPtr<JSCValue> result(jsc_value_new_from_json(context_, json.c_str()));
  // When no value can be made from the text, the page receives null instead of a rejection.
  if (!result) {
    result.reset(jsc_value_new_null(context_));
  }
  webkit_script_message_reply_return_value(reply_, result.get());
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

void ScriptReply::Fail(const std::string& message) {
  if (reply_ == nullptr) {
    return;
  }
  webkit_script_message_reply_return_error_message(reply_, message.c_str());
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

}  // namespace orvanta
