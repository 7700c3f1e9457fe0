/*
 * Builds script values from integers, booleans and two kinds of narrow text, and reads them back
 * as an integer, a boolean or UTF-8 ready for the page. Each factory sets a kind and fills either
 * the number field or the text field. The readers switch on that kind.
 */
#include "library/script_value.h"

#include <utility>

#include "settings/text_conversion.h"

namespace orvanta {

ScriptValue ScriptValue::Integer(std::int32_t value) {
  ScriptValue result;
  result.kind_ = ScriptValueKind::Integer;
  result.number_ = value;
  return result;
}

ScriptValue ScriptValue::Boolean(bool value) {
  ScriptValue result;
  result.kind_ = ScriptValueKind::Boolean;
  result.number_ = value ? 1 : 0;
  return result;
}

ScriptValue ScriptValue::Utf8(std::string text) {
  ScriptValue result;
  result.kind_ = ScriptValueKind::Utf8Text;
  result.text_ = std::move(text);
  return result;
}

ScriptValue ScriptValue::SystemText(std::string text) {
  ScriptValue result;
  result.kind_ = ScriptValueKind::SystemText;
  result.text_ = std::move(text);
  return result;
}

std::int32_t ScriptValue::AsInteger() const {
  // Texts and undefined read as 0, and a boolean reads as 0 or 1.
  return kind_ == ScriptValueKind::Integer || kind_ == ScriptValueKind::Boolean ? number_ : 0;
}

bool ScriptValue::AsBoolean() const {
  switch (kind_) {
    case ScriptValueKind::Integer:
    case ScriptValueKind::Boolean:
      return number_ != 0;
    case ScriptValueKind::Utf8Text:
    case ScriptValueKind::SystemText:
      return !text_.empty();
    case ScriptValueKind::Undefined:
      break;
  }
  return false;
}

std::string ScriptValue::PageText() const {
  switch (kind_) {
    case ScriptValueKind::Utf8Text:
      // The round trip through UTF-16 replaces every invalid sequence.
      return Utf16ToUtf8(Utf8ToUtf16(text_));
    case ScriptValueKind::SystemText:
      // Text in the system code page is first converted to UTF-8, then cleaned by the same UTF-16
      // round trip as Utf8Text.
      return Utf16ToUtf8(Utf8ToUtf16(SystemCodePageToUtf8(text_)));
    case ScriptValueKind::Undefined:
    case ScriptValueKind::Integer:
    case ScriptValueKind::Boolean:
      break;
  }
  return {};
}

}  // namespace orvanta
