#pragma once

#include "library/dialog.h"
#include "library/script_bridge.h"

namespace orvanta {

// Registers the native functions of the program's foundation, bound to its
// state: ChangeLanguage(row), GetLanguageID() and GetMd5WithKey(text). The
// service functions are registered beside them by their own parts.
void RegisterFoundationFunctions(ScriptBridge& bridge, Dialog& dialog);

}  // namespace orvanta
