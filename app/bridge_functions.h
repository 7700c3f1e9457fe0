#pragma once

#include "library/dialog.h"
#include "library/script_bridge.h"

namespace orvanta {

// Fills the script bridge with the native functions the pages call, bound to the
// program's state: ChangeLanguage(row), GetLanguageID() and GetMd5WithKey(text).
void RegisterBridgeFunctions(ScriptBridge& bridge, Dialog& dialog);

}  // namespace orvanta
