#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "library/dialog.h"

namespace orvanta {

// The update page's GoUpdate: starts the start-up worker and returns at once.
std::int32_t GoUpdate(Dialog& dialog);

// Reads the manifest, updates the program when a new build is published, takes
// the platform's addresses, loads the catalogue and shows the login page. Every
// failure shows "UpdateFaild" on the update page (which then closes), and the
// worker ends there.
void StartupWorker(Dialog& dialog);

// What a step leaves the worker to do.
enum class StepResult { Continue, Stop };

// `ownPath` is the running executable, which a published build replaces.
StepResult SelfUpdateStep(Dialog& dialog, const std::string& manifest, const std::filesystem::path& ownPath);
StepResult AddressStep(Dialog& dialog, const std::string& manifest);

// The progress function of the self-update download: at most one report a
// second, in units of 0..200.
void ReportSelfUpdateProgress(Dialog& dialog, std::uint64_t received, std::uint64_t total);

}  // namespace orvanta
