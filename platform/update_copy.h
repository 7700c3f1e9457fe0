#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// Names of the update copy that a self-update downloads beside the executable.
//
// The copy's name is the executable's path with the last occurrence of the
// platform's executable suffix replaced by ".Update.bin"; the real executable of a
// copy is the copy's path with the last ".Update.bin" replaced by the suffix. On
// Windows the suffix is ".exe" (D:\Games\Client.exe <-> D:\Games\Client.Update.bin).
// Linux executables have no suffix: the empty suffix's last occurrence is the end
// of the path, so /opt/orvanta/orvanta <-> /opt/orvanta/orvanta.Update.bin.
#if defined(_WIN32)
inline constexpr std::string_view kExecutableSuffix = ".exe";
#else
inline constexpr std::string_view kExecutableSuffix = "";
#endif
inline constexpr std::string_view kUpdateCopyMark = ".Update.bin";

std::string UpdateCopyOf(std::string_view exePath, std::string_view suffix = kExecutableSuffix);
std::string RealExecutableOf(std::string_view copyPath, std::string_view suffix = kExecutableSuffix);

// A path is an update copy when it holds ".Update.bin" anywhere (exact case).
bool IsUpdateCopy(std::string_view path);

}  // namespace orvanta
