/*
 * Removes an installed game's folder and its records, refusing folders whose deletion would reach
 * beyond the game. UninstallGame hands UninstallWorker to the dialog's worker. The worker looks up
 * the folder and checks it with IsProtectedFolder, then deletes it. It then updates the local
 * library, the page, the library file and the service report in that order, stopping at the first
 * failure.
 */
#include "library/uninstall_game.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "library/list_membership.h"
#include "library/local_library.h"
#include "library/page_calls.h"

namespace orvanta {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> Resolved(const fs::path& path) {
  std::error_code error;
  // weakly_canonical resolves symbolic links and dot parts for the part of the path that exists,
  // so a link pointing into a home folder is compared by where it leads.
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) {
    return std::nullopt;
  }
  return resolved;
}

std::vector<fs::path> HomeFolders() {
  std::vector<fs::path> homes;
  // The program never changes its environment.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {  // NOLINT(concurrency-mt-unsafe)
    homes.emplace_back(home);
  }
  passwd entry{};
  passwd* found = nullptr;
  // The buffer is a fixed 16 KiB; when getpwuid_r fails or finds no entry, only HOME is used.
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    homes.emplace_back(found->pw_dir);
  }
  return homes;
}

// Whether `folder` is `inner` or holds it. Both are resolved paths.
bool Holds(const fs::path& folder, const fs::path& inner) {
  auto innerPart = inner.begin();
  for (const fs::path& part : folder) {
    if (part.empty()) {
      continue;  // the empty last part of a path ending in a separator
    }
    // Example: folder /home holds /home/user, because every part of /home matches the start of
    // /home/user; /home/use does not hold it, since parts compare whole.
    if (innerPart == inner.end() || *innerPart != part) {
      return false;
    }
    ++innerPart;
  }
  return true;
}

}  // namespace

bool IsProtectedFolder(const Dialog& dialog, const std::string& folder) {
  if (folder.empty()) {
    return true;
  }
  const std::optional<fs::path> target = Resolved(folder);
  // A path that cannot be resolved, or a root such as /, is kept.
  if (!target || *target == target->root_path()) {
    return true;
  }
  std::vector<fs::path> kept = HomeFolders();
  kept.push_back(dialog.WorkFolder());
  return std::any_of(kept.begin(), kept.end(), [&](const fs::path& keep) {
    const std::optional<fs::path> resolved = Resolved(keep);
    // The target is protected when it is a kept folder or one of its ancestors; a folder inside a
    // home folder is not protected.
    return resolved && Holds(*target, *resolved);
  });
}

std::int32_t UninstallGame(Dialog& dialog, std::int32_t gameId) {
  // The job captures dialog by reference, so the dialog must outlive the job.
  dialog.StartWorker([&dialog, gameId] { UninstallWorker(dialog, gameId); });
  return 0;
}

void UninstallWorker(Dialog& dialog, std::int32_t gameId) {
  const std::optional<std::string> folder = dialog.LocalFolder(gameId);
  if (!folder || IsProtectedFolder(dialog, *folder)) {
    return;
  }
  std::error_code error;
  fs::remove_all(*folder, error);
  if (error) {
    return;
  }
  dialog.RemoveFromLocalLibrary(gameId);
  page::RefreshGameStatus(dialog);
  // When the library file cannot be saved, the usage report is skipped, even though the game is
  // already gone from memory and disk.
  if (!SaveLibraryFile(dialog)) {
    return;
  }
  ReportUsage(dialog, 0, gameId);
}

}  // namespace orvanta
