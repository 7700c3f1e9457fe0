#pragma once

#include <cstdint>

#include "library/dialog.h"

namespace orvanta {

// The agreement marker: an empty file "AgreeFile.age" in an installed game's
// folder records that the player accepted the game's user agreement. Only its
// presence counts.
inline constexpr const char* kAgreementMarker = "AgreeFile.age";

// 1 when the game is installed and its marker exists, else 0.
std::int32_t IsAgreeAgreement(const Dialog& dialog, std::int32_t gameId);

// For an installed game: withdraw 0 creates the marker when it is missing (an
// existing one is never rewritten), any other value deletes it. A marker that
// cannot be created or deleted is not reported. Returns 0.
std::int32_t SaveAgreement(const Dialog& dialog, std::int32_t gameId, std::int32_t withdraw);

}  // namespace orvanta
