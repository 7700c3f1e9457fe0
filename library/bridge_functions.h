#pragma once

#include "library/dialog.h"
#include "library/script_bridge.h"

namespace orvanta {

// Registers the native functions page script calls on `view`, each bound to the
// dialog, with its exact argument count, result kind and thread.
void RegisterBridgeFunctions(ScriptBridge& bridge, Dialog& dialog);

// Lets pages in frames on the platform's own origins ask for the frame
// functions: the origin of the service's address, and those of the manifest's
// addresses as the start-up has read them at the time of each call.
void AllowPlatformFrames(ScriptBridge& bridge, const Dialog& dialog);

}  // namespace orvanta
