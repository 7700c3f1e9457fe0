#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// Turns a folder text the page picked into a folder for the file functions:
// percent-decoded ("%" and two hexadecimal digits become that byte, "+" a
// space), converted from UTF-8 to the system code page, and with a leading
// "file://" removed. Empty when a "%" is not followed by two hexadecimal digits.
// "file:///C:/My%20Games" gives "/C:/My Games"; "file://C:/My%20Games" gives
// "C:/My Games".
std::optional<std::string> PrepareFolderText(std::string_view utf8Folder);

// The percent-decoding step alone.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace orvanta
