#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta::devservice {

// Name and value pairs of a query or a form body, decoded, in the order sent.
using Params = std::vector<std::pair<std::string, std::string>>;

// Form decoding: "%" and two hexadecimal digits become that byte, "+" a space.
// A "%" without two hexadecimal digits after it stays as it is.
std::string PercentDecode(std::string_view text);

// Splits "a=1&b=2" into decoded pairs. A piece without "=" is a name with an
// empty value; empty pieces are skipped.
Params ParseForm(std::string_view text);

// The value of the first pair with this name.
std::optional<std::string> FindParam(const Params& params, std::string_view name);

}  // namespace orvanta::devservice
