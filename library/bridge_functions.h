#pragma once

#include "library/dialog.h"
#include "library/script_bridge.h"

namespace orvanta {

// Registers the native functions page script calls on `view`, each bound to the
// dialog, with its exact argument count, result kind and thread.
void RegisterBridgeFunctions(ScriptBridge& bridge, Dialog& dialog);

}  // namespace orvanta
