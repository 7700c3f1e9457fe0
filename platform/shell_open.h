#pragma once

#include <string_view>

namespace orvanta {

// Opens a web address in the default browser or a folder in the file browser
// (xdg-open). Only http:// and https:// addresses and existing folders are
// opened; anything else (file:, javascript:, a command line, a plain file) opens
// nothing. Returns whether the opener was started.
bool ShellOpen(std::string_view target);

// The rule above on its own.
bool MayShellOpen(std::string_view target);

// Opens a web address only: an http:// or https:// address without white space
// or control characters. A folder or anything else opens nothing.
bool ShellOpenWebAddress(std::string_view address);

}  // namespace orvanta
