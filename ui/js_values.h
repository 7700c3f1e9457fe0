#pragma once

#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <vector>

#include "library/script_argument.h"
#include "library/script_value.h"

namespace orvanta {

// The most arguments a page's call may carry; more are not handled.
inline constexpr std::size_t kMaxScriptArguments = 16;

// A JavaScript string as UTF-8; invalid sequences (which a lone surrogate
// could leave) become U+FFFD.
std::string TextOf(JSCValue* value);

// A page's argument list (a JavaScript array) as bridge arguments; nothing when
// it is no array or longer than kMaxScriptArguments.
std::optional<std::vector<ScriptArgument>> ArgumentsOf(JSCValue* array);

// A page value as a native value: texts, booleans, numbers (as 32-bit
// integers); anything else is undefined.
ScriptValue ScriptValueOf(JSCValue* value);

// A native value as a page value in `context`.
JSCValue* NewJsValue(JSCContext* context, const ScriptValue& value);

// Native values as the text of a JSON array, for handing to page script.
std::string JsonArrayOf(const std::vector<ScriptValue>& values);

// A text as a JSON string literal.
std::string JsonStringOf(const std::string& text);

}  // namespace orvanta
