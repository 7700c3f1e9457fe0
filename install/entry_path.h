#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvanta {

// Where an archive entry goes, relative to the destination folder. The stored
// name is split at '/' and '\'; empty, "." and ".." components and a leading
// drive letter are dropped, so the result never leads outside the destination.
// A name flagged UTF-8 is converted to the system code page component by
// component; any other name (CP437 or a local code page) passes through as
// bytes. An empty path stands for the destination itself. No value when the
// name holds a NUL byte, which no file name can.
std::optional<std::filesystem::path> EntryRelativePath(std::string_view storedName, bool utf8Name);

}  // namespace orvanta
