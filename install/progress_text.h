#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// A byte count as a short text with integer division: "1023B", "1KB", "150MB",
// "5GB".
std::string FormatSize(std::uint64_t bytes);

// Fills a language text by the Boost.Format rules: each "%d" or "%s" takes the
// next argument whatever it holds, "%%" gives "%". No value when the text's
// placeholders do not match the arguments; the caller then shows the text
// unfilled or leaves its field as it was.
std::optional<std::string> FillPlaceholders(std::string_view format, const std::vector<std::string>& args);

}  // namespace orvanta
