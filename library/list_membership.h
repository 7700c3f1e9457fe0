#pragma once

#include <cstdint>
#include <string>

#include "library/dialog.h"

namespace orvanta {

// Adds a game to the player's list on the service. A game already listed makes
// no request. Returns 1 only when the service accepted the addition.
std::int32_t ListAdd(Dialog& dialog, std::int32_t gameId);

// Removes a listed game from the player's list on the service.
std::int32_t ListRemove(Dialog& dialog, std::int32_t gameId);

// Redraws the main page's list: the ids of UserGameList the catalogue knows,
// in list order.
std::int32_t UpdateUserGameList(Dialog& dialog);

// Tells the service a game was installed (type 1) or uninstalled (type 0). The
// answer is not read.
void ReportUsage(Dialog& dialog, int type, std::int32_t gameId);

// Reloads the shop frame with a fresh time stamp appended.
std::int32_t ReOpenShop(Dialog& dialog, const std::string& address);

// "?_time=" and the current seconds since 1970.
std::string TimeSuffix();

}  // namespace orvanta
