/*
 * Keeps the agreement marker in a game's local folder. MarkerOf yields a path only for games with
 * a known folder; presence is tested without following links, the marker is created with O_EXCL,
 * and it is removed on withdrawal. Every failure is swallowed.
 */
#include "library/agreement.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace orvanta {

namespace {

std::optional<std::filesystem::path> MarkerOf(const Dialog& dialog, std::int32_t gameId) {
  const std::optional<std::string> folder = dialog.LocalFolder(gameId);
  if (!folder) {
    return std::nullopt;
  }
  return std::filesystem::path(*folder + "/" + kAgreementMarker);
}

}  // namespace

std::int32_t IsAgreeAgreement(const Dialog& dialog, std::int32_t gameId) {
  const auto marker = MarkerOf(dialog, gameId);
  if (!marker) {
    return 0;
  }
  // Anything under that name counts, a link that leads nowhere too.
  std::error_code error;
  const auto status = std::filesystem::symlink_status(*marker, error);
  // Any error while checking is treated as absent.
  return !error && status.type() != std::filesystem::file_type::not_found ? 1 : 0;
}

std::int32_t SaveAgreement(const Dialog& dialog, std::int32_t gameId, std::int32_t withdraw) {
  const auto marker = MarkerOf(dialog, gameId);
  if (!marker) {
    return 0;
  }
  if (withdraw != 0) {
    std::error_code error;
    // std::filesystem::remove deletes a link itself, not what it points to. Its failure is
    // ignored.
    std::filesystem::remove(*marker, error);
    return 0;
  }
  // O_EXCL: whatever exists under the name already stays as it is.
  const int fd = open(marker->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    close(fd);
  }
  return 0;
}

}  // namespace orvanta
