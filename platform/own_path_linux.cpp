/*
 * Reads the /proc/self/exe link; any error, such as /proc being absent, gives an empty path.
 */
#include <system_error>

#include "platform/own_path.h"

namespace orvanta {

std::filesystem::path OwnExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return {};
  }
  return path;
}

}  // namespace orvanta
