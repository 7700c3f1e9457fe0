#pragma once

#include <cstdint>
#include <string>

#include "library/dialog.h"

namespace orvanta {

// Starts the uninstall worker for the game and returns 0 at once.
std::int32_t UninstallGame(Dialog& dialog, std::int32_t gameId);

// Deletes an installed game's folder with everything in it, then forgets the
// game (LocalLibrary, page, library file) and tells the service. When the
// folder cannot be deleted completely it ends at once: the game stays
// registered and nothing is reported (files already deleted stay deleted).
void UninstallWorker(Dialog& dialog, std::int32_t gameId);

// True for a stored folder whose deletion would take far more than a game
// with it: the empty text, a file system root, or the user's home folder, the
// working folder or a folder holding either. The uninstall leaves such a
// folder and the game's registration alone.
[[nodiscard]] bool IsProtectedFolder(const Dialog& dialog, const std::string& folder);

}  // namespace orvanta
