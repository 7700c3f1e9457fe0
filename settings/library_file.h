#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {

inline constexpr const char* kLibraryFile = "mygamelist.json";

// What reading "mygamelist.json" found.
struct LibraryFileContent {
  enum class State {
    Missing,  // no file
    NotOk,    // valid JSON whose "msg" is missing or not "ok"
    Damaged,  // unreadable, not JSON, or an element without a usable id or path
    Read,     // the entries, in file order, paths in the system code page
  };
  State state = State::Missing;
  std::vector<std::pair<std::int32_t, std::string>> entries;
};

LibraryFileContent ReadLibraryFile(const std::filesystem::path& file);

// The file text for a library: indented JSON, every value a string, "/" escaped,
// an empty library's list written as "". Paths are converted from the system
// code page to UTF-8.
std::string FormatLibraryFile(const std::map<std::int32_t, std::string>& library);

// Replace the file through a temporary file and a rename, flushed to disk, so a
// crash or a full disk leaves the old file or the new one, never a damaged one.
bool WriteLibraryFile(const std::filesystem::path& file, const std::map<std::int32_t, std::string>& library);
bool ResetLibraryFile(const std::filesystem::path& file);

}  // namespace orvanta
