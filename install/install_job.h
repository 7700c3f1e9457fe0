#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "library/dialog.h"

namespace orvanta {

// The main page's InstallGame: prepares the folder text and starts an install
// job for the game in that folder. A folder text that does not decode starts
// nothing.
std::int32_t InstallGame(Dialog& dialog, std::int32_t id, const std::string& utf8Folder);

// Downloads every volume that is missing or differs from its digest into the
// temporary folder, extracts the archive into the game folder, records the game
// and reports the install. One job per game works at a time: a job started
// while another still winds down waits for it to end.
void InstallJob(Dialog& dialog, std::int32_t id, const std::string& folder);

// Pause toggles a running job to paused (its transfer ends) and a paused one
// back to running (a new job resumes it).
std::int32_t Pause(Dialog& dialog, std::int32_t id);

// Stops a running or paused job and removes its folders.
std::int32_t Stop(Dialog& dialog, std::int32_t id);

// After a stop request: clears the game's progress, returns it to idle and
// removes the temporary and game folders. After a pause: refreshes only.
void StopCleanup(Dialog& dialog, GameEntry& entry, const std::string& folder);

void FinishJob(Dialog& dialog, GameEntry& entry);

// The folders of an install into `folder` of game `id`.
std::filesystem::path TemporaryFolder(const std::string& folder, std::int32_t id);
std::filesystem::path GameFolder(const std::string& folder, std::int32_t id);
// The volume file of record id `volumeId` (0: the ".zip" volume; k: ".zNN").
std::filesystem::path VolumePath(const std::string& folder, std::int32_t id, std::int32_t volumeId);

}  // namespace orvanta
