#pragma once

#include <cstdint>
#include <string>

namespace orvanta {

enum class ScriptValueKind { Undefined, Integer, Boolean, Utf8Text, SystemText };

// A value native code hands to page script: the result of a script-bridge
// function or an argument of a page call. Native texts are narrow and come in
// two forms: UTF-8 (names, status texts, service values) and the system code
// page (folders and paths); the value remembers which, and PageText() gives the
// text as the page receives it.
class ScriptValue {
 public:
  ScriptValue() = default;  // undefined

  static ScriptValue Integer(std::int32_t value);
  static ScriptValue Boolean(bool value);
  static ScriptValue Utf8(std::string text);
  static ScriptValue SystemText(std::string text);

  [[nodiscard]] ScriptValueKind Kind() const { return kind_; }
  [[nodiscard]] bool IsUndefined() const { return kind_ == ScriptValueKind::Undefined; }
  // The number of an integer, 0 or 1 of a boolean, 0 otherwise.
  [[nodiscard]] std::int32_t AsInteger() const;
  // A boolean itself, an integer other than 0, a non-empty text; false otherwise.
  [[nodiscard]] bool AsBoolean() const;
  // The text as native code gave it (empty for non-texts).
  [[nodiscard]] const std::string& RawText() const { return text_; }
  // The text as page script receives it: always valid UTF-8. System-code-page
  // text is converted first; invalid sequences become U+FFFD.
  [[nodiscard]] std::string PageText() const;

  friend bool operator==(const ScriptValue&, const ScriptValue&) = default;

 private:
  ScriptValueKind kind_ = ScriptValueKind::Undefined;
  std::int32_t number_ = 0;
  std::string text_;
};

}  // namespace orvanta
