#pragma once

#include <cstddef>
#include <filesystem>

namespace orvanta {

// The merge copies through a buffer of this size where the kernel cannot copy
// between the files itself, so memory use does not depend on the file size.
inline constexpr std::size_t kMergeBufferBytes = 4 * 1024 * 1024;

// Segment k of the download into `target`: the target's path followed by
// ".part" and k, in the target's folder.
std::filesystem::path SegmentPath(const std::filesystem::path& target, int k);

// Creates `target` from segments 0 to segmentCount - 1 in order, deleting each
// segment once it is copied (segment 0 usually by renaming it to the target). False when the target or a segment cannot
// be opened or a copy fails; what was written so far and the remaining segments stay.
bool MergeSegments(const std::filesystem::path& target, int segmentCount);

}  // namespace orvanta
