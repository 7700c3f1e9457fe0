#pragma once

#include <string>

#include "library/dialog.h"

namespace orvanta {

// The folders the page offers in its folder dialogs, each created with its
// missing parents when it does not exist and returned as system text.

// The suggested install folder: "Games" in the initial working folder.
std::string GetDefaultFolder(const Dialog& dialog);
// The initial working folder itself.
std::string GetMyFolder(const Dialog& dialog);

}  // namespace orvanta
