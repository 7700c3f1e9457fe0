#pragma once

#include <string>

#include "library/dialog.h"
#include "startup/startup_worker.h"

namespace orvanta {

// Loads the game catalogue (game/list) into the GameTable. Records read before
// a fault stay; on any failure "UpdateFaild" is shown and Stop returned.
StepResult CatalogueStep(Dialog& dialog);

// The same for an answer already fetched.
StepResult ReadCatalogue(Dialog& dialog, const std::string& answer);

}  // namespace orvanta
