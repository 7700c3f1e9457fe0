#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace orvanta {

// Text in UTF-8 (names, status texts, service values).
struct Utf8Text {
  std::string text;
  bool operator==(const Utf8Text&) const = default;
};

// Text in the system code page (folders, paths and the addresses handed to
// pages); converted to UTF-8 where it crosses into page script.
struct SystemText {
  std::string text;
  bool operator==(const SystemText&) const = default;
};

// A value crossing between native code and page script: nothing, a 32-bit
// integer, a boolean, or text in one of the two narrow forms.
using ScriptValue = std::variant<std::monostate, std::int32_t, bool, Utf8Text, SystemText>;

}  // namespace orvanta
