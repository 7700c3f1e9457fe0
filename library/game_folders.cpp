#include "library/game_folders.h"

#include <filesystem>
#include <system_error>

namespace orvanta {

namespace {

// A folder that cannot be created is answered all the same; nothing is
// reported.
std::string Created(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder.string();
}

}  // namespace

std::string GetDefaultFolder(const Dialog& dialog) {
  return Created(dialog.WorkFolder() / "Games");
}

std::string GetMyFolder(const Dialog& dialog) {
  return Created(dialog.WorkFolder());
}

}  // namespace orvanta
