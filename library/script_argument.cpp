/*
 * Converts arguments from page script into the integer, text and boolean forms that bridge
 * functions read, following JavaScript's conversion rules. Each value is stored as a kind tag plus
 * either a double or a string. The factories set the tag and one payload field. The As methods
 * switch on the tag, sending numbers through WrapToInt32 or NumberToText and texts through
 * TextToNumber before wrapping. Null and undefined fall out of each switch to the default result.
 */
#include "library/script_argument.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace orvanta {
namespace {

// JavaScript's ToInt32: truncate, then wrap modulo 2^32 into the signed range.
std::int32_t WrapToInt32(double value) {
  if (!std::isfinite(value)) {
    return 0;
  }
  // Example: 2147483648.7 truncates to 2147483648, which is below 2^32, and the cast through
  // uint32 gives -2147483648; -1 stays -1 after fmod, becomes 4294967295 and casts back to -1.
  const double wrapped = std::fmod(std::trunc(value), 4294967296.0);
  const auto unsignedValue =
      static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
  return static_cast<std::int32_t>(unsignedValue);
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

double TextToNumber(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsSpace(text[first])) {
    ++first;
  }
  while (last > first && IsSpace(text[last - 1])) {
    --last;
  }
  // An empty text or one of only whitespace counts as 0, as in JavaScript.
  if (first == last) {
    return 0;
  }
  const std::string trimmed = text.substr(first, last - first);
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  // Any character left after the number makes the whole text NaN, which WrapToInt32 turns into 0;
  // for example "12px" gives 0, not 12.
  return end == trimmed.c_str() + trimmed.size() ? value : std::nan("");
}

std::string NumberToText(double value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value > 0 ? "Infinity" : "-Infinity";
  }
  // This also catches -0, which is written as "0".
  if (value == 0) {
    return "0";
  }
  std::array<char, 64> buffer{};
  // Whole numbers below 1e21 are written without exponent or fraction, so 3.0 gives "3"; all other
  // values use the shortest round-trip form.
  const bool whole = std::trunc(value) == value && std::fabs(value) < 1e21;
  const auto [end, error] =
      whole ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 0)
            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return error == std::errc{} ? std::string(buffer.data(), end) : std::string("NaN");
}

}  // namespace

ScriptArgument ScriptArgument::Null() {
  ScriptArgument argument;
  argument.kind_ = Kind::Null;
  return argument;
}

ScriptArgument ScriptArgument::Boolean(bool value) {
  ScriptArgument argument;
  argument.kind_ = Kind::Boolean;
  argument.number_ = value ? 1 : 0;
  return argument;
}

ScriptArgument ScriptArgument::Number(double value) {
  ScriptArgument argument;
  argument.kind_ = Kind::Number;
  argument.number_ = value;
  return argument;
}

ScriptArgument ScriptArgument::Text(std::string text) {
  ScriptArgument argument;
  argument.kind_ = Kind::Text;
  argument.text_ = std::move(text);
  return argument;
}

std::int32_t ScriptArgument::AsInt32() const {
  switch (kind_) {
    case Kind::Boolean:
    case Kind::Number:
      return WrapToInt32(number_);
    case Kind::Text:
      return WrapToInt32(TextToNumber(text_));
    case Kind::Undefined:
    case Kind::Null:
      break;
  }
  return 0;
}

std::string ScriptArgument::AsText() const {
  switch (kind_) {
    case Kind::Text:
      return text_;
    case Kind::Boolean:
      return number_ != 0 ? "true" : "false";
    case Kind::Number:
      return NumberToText(number_);
    case Kind::Undefined:
    case Kind::Null:
      break;
  }
  return {};
}

bool ScriptArgument::AsBoolean() const {
  switch (kind_) {
    case Kind::Boolean:
    case Kind::Number:
      // NaN compares unequal to 0, so it needs its own check to count as false.
      return number_ != 0 && !std::isnan(number_);
    case Kind::Text:
      return !text_.empty();
    case Kind::Undefined:
    case Kind::Null:
      break;
  }
  return false;
}

}  // namespace orvanta
