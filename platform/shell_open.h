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

}  // namespace orvanta
