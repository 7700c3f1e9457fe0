#pragma once

#include <chrono>
#include <filesystem>

namespace orvanta {

// Run by a process started with "-update" from an update copy: copies the copy
// over the real executable until both have the same digest. The old process may
// still be ending, so failed copies are repeated, with a pause between attempts,
// until `limit` has passed. Returns whether the real executable now equals the
// copy.
bool ReplaceRealExecutable(const std::filesystem::path& ownPath,
                           std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace orvanta
