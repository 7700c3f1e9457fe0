#pragma once

#include <cstdint>
#include <string>

#include "library/dialog.h"

namespace orvanta {

// Registers a game already installed in a folder the player picked (UTF-8, as
// the page gives it; percent-encoded and with "file://" as InstallGame takes
// it). The game's plug-in in that folder names the game. A game in the
// player's list is registered at once; any other is added to the list first
// (ListAdd, with its requests and messages) and registered only when the
// service accepted it. Registration adds the folder or replaces the one known.
// A folder without a usable plug-in shows "FailedLoad". Blocks while the
// service answers. Returns 0.
std::int32_t AddLocalGame(Dialog& dialog, const std::string& utf8Folder);

}  // namespace orvanta
