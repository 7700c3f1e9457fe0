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

// A page value as a native value: texts (UTF-8), booleans, numbers (as 32-bit
// integers); anything else is empty.
ScriptValue ScriptValueOf(JSCValue* value);

// The text of a text value as page script receives it, always valid UTF-8:
// system-code-page text is converted, invalid sequences become U+FFFD. Empty
// for values that are no text.
std::string PageText(const ScriptValue& value);

// A native value as a page value in `context`.
JSCValue* NewJsValue(JSCContext* context, const ScriptValue& value);

// Native values as the text of a JSON array, for handing to page script.
std::string JsonArrayOf(const std::vector<ScriptValue>& values);

// A text as a JSON string literal.
std::string JsonStringOf(const std::string& text);

}  // namespace orvanta
