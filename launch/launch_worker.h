#pragma once

#include <cstdint>

#include "library/dialog.h"

namespace orvanta {

// How often one launch replaces the game's plug-in at its request before it
// ends without replacing: a plug-in that asks on every start must not keep the
// launch going forever.
inline constexpr int kMaxPluginReplacements = 3;

// Starts a game through its updater plug-in, on a worker thread: loads
// "UpdateGame.so" from the game's folder, checks that its GetGameID names the
// game, marks the game as launching (DoWhat 2) and calls Start with the
// player's token and the callbacks that reflect its reports in the game's
// entry. When the plug-in asked to be replaced, it is replaced and the launch
// starts over; otherwise the game goes back to idle. A plug-in that does not
// load or does not fit shows "FailedLoad".
void LaunchWorker(Dialog& dialog, std::int32_t gameId);

}  // namespace orvanta
