#pragma once

#include <filesystem>
#include <string_view>

namespace orvanta {

// Replaces `target` with a copy of `source`: the bytes go to a temporary file in
// the target's folder, which is flushed to disk and then renamed over the target,
// so the target is never seen half written and a running program's file is never
// written in place. The copy keeps the source's permission bits. Returns whether
// the target now holds the copy; on failure the target is as it was.
bool ReplaceFileByCopy(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes `bytes` to `target` the same way. An existing target keeps its
// permissions; a new file is readable and writable by its owner only.
bool ReplaceFileWithBytes(const std::filesystem::path& target, std::string_view bytes);

}  // namespace orvanta
