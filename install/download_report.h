#pragma once

#include <cstdint>

#include "library/dialog.h"

namespace orvanta {

// The progress callback of a volume download: at most once a second it turns
// the bytes received into the game's progress value and "DownloadMsg" text, or,
// when a pause or stop is requested, raises the stop byte so the transfer ends.
void ReportDownloadProgress(Dialog& dialog, GameEntry& entry, std::int32_t volumeId, std::int32_t volumeCount,
                            std::uint64_t received, std::uint64_t total);

}  // namespace orvanta
