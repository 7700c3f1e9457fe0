#pragma once

#include <cstdint>
#include <functional>

#include "library/dialog.h"

namespace orvanta {

// The User/refresh exchange: replaces both tokens and returns true on success.
bool RenewToken(Dialog& dialog);

// The main page's StartGame: checks the sign-in with user/check (renewing the
// token when it is refused) and then starts `launch` with the game id, or ends
// the sign-in when renewal fails. An unreadable check answer does nothing.
std::int32_t StartGame(Dialog& dialog, std::int32_t gameId, const std::function<void(std::int32_t)>& launch);

// The sign-in has expired: tell the player, remove the tray icon, show the
// login page, in that order.
void ExpireSignIn(Dialog& dialog);

// Log-off from the main page.
std::int32_t GoLoginUI(Dialog& dialog);

}  // namespace orvanta
