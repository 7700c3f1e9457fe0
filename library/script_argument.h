#pragma once

#include <cstdint>
#include <string>

namespace orvanta {

// One argument of a page script's call of a native function, as the page passed
// it. A bridge function reads each argument the way its table entry says: as a
// 32-bit integer or as text.
class ScriptArgument {
 public:
  enum class Kind { Undefined, Null, Boolean, Number, Text };

  ScriptArgument() = default;  // undefined

  static ScriptArgument Null();
  static ScriptArgument Boolean(bool value);
  static ScriptArgument Number(double value);
  // `text` is UTF-8; the engine layer makes sure it is valid.
  static ScriptArgument Text(std::string text);

  // The argument as a 32-bit signed integer, whatever its type: numbers are
  // truncated and wrapped modulo 2^32 (so 2^31 reads as -2^31), booleans give
  // 0 or 1, texts are read as a decimal or 0x-hexadecimal number, and anything
  // that is no number gives 0.
  [[nodiscard]] std::int32_t AsInt32() const;
  // The argument as UTF-8 text: a text itself, a number as page script writes
  // it, "true" or "false", and the empty text for null and undefined.
  [[nodiscard]] std::string AsText() const;
  [[nodiscard]] bool AsBoolean() const;
  [[nodiscard]] Kind Type() const { return kind_; }

  friend bool operator==(const ScriptArgument&, const ScriptArgument&) = default;

 private:
  Kind kind_ = Kind::Undefined;
  double number_ = 0;
  std::string text_;
};

}  // namespace orvanta
