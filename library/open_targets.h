#pragma once

#include <cstdint>
#include <string>

#include "library/dialog.h"

namespace orvanta {

// Opening the platform's web addresses in the system's browser and a game's
// folder in the file browser. OpenUrl and OpenWebUrl hand only http:// and
// https:// addresses to the shell, OpenGameDirectory only an existing folder or
// such an address; anything else opens nothing. A target the shell cannot
// open is not reported. Each returns 0.

// The address of an OpenUrl index: 0 the account creation page (the cafe
// edition's own in the cafe edition), 1 password recovery, 2 the login page's
// home link, 3 the agreement, 4 customer service, 5 recharge; empty for any
// other index.
[[nodiscard]] std::string OpenUrlAddress(const Dialog& dialog, std::int32_t index);

std::int32_t OpenUrl(const Dialog& dialog, std::int32_t index);
// `address` as the page gave it (UTF-8).
std::int32_t OpenWebUrl(const std::string& address);
// The folder of an installed game; nothing for a game not installed.
std::int32_t OpenGameDirectory(const Dialog& dialog, std::int32_t gameId);

}  // namespace orvanta
