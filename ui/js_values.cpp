/*
 * Converts values between JavaScriptCore and the program's ScriptArgument and ScriptValue types.
 * TextOf and ArgumentsOf read page values into C++, ScriptValueOf narrows a result to text,
 * boolean or int32, and NewJsValue goes the other way. JsonStringOf and JsonArrayOf render values
 * as JSON text. Text bound for the page passes through a UTF-8 to UTF-16 round trip.
 */
#include "ui/js_values.h"

#include <variant>

#include "settings/text_conversion.h"
#include "ui/glib_ptr.h"

namespace orvanta {

std::string TextOf(JSCValue* value) {
  GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
  // No bytes from the conversion gives an empty string.
  if (!bytes) {
    return {};
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  const std::string text(data != nullptr ? data : "", data != nullptr ? size : 0);
  // Valid UTF-8 is returned as is; other bytes go through the round trip.
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE
             ? text
             : Utf16ToUtf8(Utf8ToUtf16(text));
}

std::optional<std::vector<ScriptArgument>> ArgumentsOf(JSCValue* array) {
  if (array == nullptr || jsc_value_is_array(array) == FALSE) {
    return std::nullopt;
  }
  GObjectPtr<JSCValue> length(jsc_value_object_get_property(array, "length"));
  // A missing length counts as 0.
  const double count = length ? jsc_value_to_double(length.get()) : 0;
  // Written negated so that a NaN length fails too. Any count above kMaxScriptArguments rejects
  // the whole array, and a fractional count such as 2.5 is truncated to 2 by the loop.
  if (!(count >= 0 && count <= static_cast<double>(kMaxScriptArguments))) {
    return std::nullopt;
  }
  std::vector<ScriptArgument> arguments;
  for (guint i = 0; i < static_cast<guint>(count); ++i) {
    GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(array, i));
    JSCValue* v = item.get();
    if (jsc_value_is_number(v) != FALSE) {
      arguments.push_back(ScriptArgument::Number(jsc_value_to_double(v)));
    } else if (jsc_value_is_boolean(v) != FALSE) {
      arguments.push_back(ScriptArgument::Boolean(jsc_value_to_boolean(v) != FALSE));
    } else if (jsc_value_is_null(v) != FALSE) {
      arguments.push_back(ScriptArgument::Null());
    } else if (jsc_value_is_undefined(v) != FALSE) {
      // A default-constructed argument stands for undefined.
      arguments.emplace_back();
    } else {
      // Texts, and anything else as its text.
      arguments.push_back(ScriptArgument::Text(TextOf(v)));
    }
  }
  return arguments;
}

ScriptValue ScriptValueOf(JSCValue* value) {
  if (value == nullptr) {
    return {};
  }
  if (jsc_value_is_string(value) != FALSE) {
    return Utf8Text{TextOf(value)};
  }
  if (jsc_value_is_boolean(value) != FALSE) {
    return jsc_value_to_boolean(value) != FALSE;
  }
  if (jsc_value_is_number(value) != FALSE) {
    // The conversion to int32 is left to ScriptArgument's AsInt32.
    return ScriptArgument::Number(jsc_value_to_double(value)).AsInt32();
  }
  // Null, undefined, objects and arrays all become the default ScriptValue.
  return {};
}

std::string PageText(const ScriptValue& value) {
  if (const auto* text = std::get_if<Utf8Text>(&value)) {
    // The round trip through UTF-16 replaces every invalid sequence.
    return Utf16ToUtf8(Utf8ToUtf16(text->text));
  }
  if (const auto* text = std::get_if<SystemText>(&value)) {
    // Text in the system code page is converted to UTF-8 first.
    return Utf16ToUtf8(Utf8ToUtf16(SystemCodePageToUtf8(text->text)));
  }
  return {};
}

JSCValue* NewJsValue(JSCContext* context, const ScriptValue& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    return jsc_value_new_number(context, *number);
  }
  if (const auto* flag = std::get_if<bool>(&value)) {
    return jsc_value_new_boolean(context, *flag ? TRUE : FALSE);
  }
  if (std::holds_alternative<Utf8Text>(value) || std::holds_alternative<SystemText>(value)) {
    const std::string text = PageText(value);
    GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
    return jsc_value_new_string_from_bytes(context, bytes.get());
  }
  // Anything else, including the default value, becomes undefined.
  return jsc_value_new_undefined(context);
}

std::string JsonStringOf(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr const char* kHex = "0123456789abcdef";
          json += "\\u00";
          json += kHex[static_cast<unsigned char>(c) >> 4];
          json += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
          json += c;
        }
    }
  }
  json += '"';
  return json;
}

std::string JsonArrayOf(const std::vector<ScriptValue>& values) {
  std::string json = "[";
  for (const ScriptValue& value : values) {
    // A comma goes before every element but the first, judged by whether anything follows the
    // opening bracket.
    if (json.size() > 1) {
      json += ',';
    }
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
      json += std::to_string(*number);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
      json += *flag ? "true" : "false";
    } else if (std::holds_alternative<std::monostate>(value)) {
      json += "null";
    } else {
      // Only the two text kinds reach here, both cleaned by PageText before escaping.
      json += JsonStringOf(PageText(value));
    }
  }
  json += ']';
  return json;
}

}  // namespace orvanta
