#pragma once

#include <string_view>

namespace orvanta {

// Boost.PropertyTree's JSON reader recurses once per level of nesting, so text
// nested deeper than any file or answer of the program is refused before it is
// parsed, or it would run the reader out of stack.
inline constexpr int kMaxJsonDepth = 64;

// The deepest nesting of arrays and objects in a JSON text, strings skipped.
int JsonNestingDepth(std::string_view text);

}  // namespace orvanta
