#include "library/add_local_game.h"

#include <optional>

#include "install/folder_text.h"
#include "launch/updater_plugin.h"
#include "library/list_membership.h"
#include "library/local_library.h"
#include "library/page_calls.h"

namespace orvanta {

namespace {

// A failed save leaves the game registered for this run; the next change of
// the library writes the file again.
void RegisterLocalGame(Dialog& dialog, std::int32_t gameId, const std::string& folder) {
  dialog.SetLocalFolder(gameId, folder);
  page::RefreshGameStatus(dialog);
  SaveLibraryFile(dialog);
}

}  // namespace

std::int32_t AddLocalGame(Dialog& dialog, const std::string& utf8Folder) {
  const std::optional<std::string> folder = PrepareFolderText(utf8Folder);
  if (!folder) {
    return 0;
  }
  UpdaterPlugin plugin;
  if (!plugin.Load(*folder)) {
    page::Msg(dialog, "FailedLoad");
    return 0;
  }
  const std::optional<std::int32_t> gameId = plugin.GameId(*folder);
  if (!gameId) {
    plugin.Unload();
    page::Msg(dialog, "FailedLoad");
    return 0;
  }
  if (dialog.InUserGameList(*gameId) || ListAdd(dialog, *gameId) == 1) {
    RegisterLocalGame(dialog, *gameId, *folder);
  }
  page::RefreshGameStatus(dialog);
  return 0;
}

}  // namespace orvanta
