#include "launch/launch_worker.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "launch/start_callbacks.h"
#include "launch/updater_plugin.h"
#include "library/page_calls.h"
#include "platform/file_replace.h"

namespace orvanta {

namespace {

enum class RunEnd {
  NotLoaded,  // the game or its folder is unknown, or the plug-in does not load
  Unfit,      // an export is missing or GetGameID names another game
  Returned,   // Start was called and has returned
};

struct Run {
  RunEnd end = RunEnd::NotLoaded;
  GameEntry* entry = nullptr;  // set unless NotLoaded
  std::string folder;
  std::string replacement;  // asked for by the plug-in; empty for none
};

// One load of the plug-in and, when it fits, one Start call.
Run RunPlugin(Dialog& dialog, std::int32_t gameId) {
  const std::optional<std::string> folder = dialog.LocalFolder(gameId);
  GameEntry* entry = dialog.FindGame(gameId);
  if (!folder || entry == nullptr) {
    return {};
  }
  UpdaterPlugin plugin;
  if (!plugin.Load(*folder)) {
    return {};
  }
  const std::optional<std::int32_t> pluginGameId = plugin.GameId(*folder);
  const OrvantaStartFunction start = pluginGameId == gameId ? plugin.StartFunction() : nullptr;
  if (start == nullptr) {
    return {RunEnd::Unfit, entry, *folder, {}};
  }

  StartCallbacks callbacks(dialog, *entry);
  const std::string token = dialog.Token.Get();
  entry->DoWhat = kLaunching;
  start(1, 1, dialog.LanguageId.load(), folder->c_str(), callbacks.OnMessage(), callbacks.OnStatusText(),
        callbacks.OnProgress(), callbacks.OnReplace(), token.c_str());
  // No callback may be running once the library is gone.
  callbacks.Close();
  plugin.Unload();
  return {RunEnd::Returned, entry, *folder, callbacks.Replacement()};
}

// Copies the replacement over the plug-in and deletes it. Failures are not
// reported: the launch starts over with the file as it is.
void ReplacePlugin(Dialog& dialog, GameEntry& entry, const std::string& folder, const std::string& replacement) {
  using std::chrono::milliseconds;
  entry.StartMsg.Set({});
  page::RefreshGameStatus(dialog);
  std::this_thread::sleep_for(milliseconds(500));
  const std::filesystem::path plugin = UpdaterPlugin::PathIn(folder);
  std::error_code error;
  // A plug-in naming its own file would otherwise have it deleted.
  if (std::filesystem::equivalent(replacement, plugin, error)) {
    return;
  }
  ReplaceFileByCopy(replacement, plugin);
  std::this_thread::sleep_for(milliseconds(200));
  std::filesystem::remove(replacement, error);
}

void EndLaunch(Dialog& dialog, GameEntry& entry) {
  entry.DoWhat = kIdle;
  page::RefreshGameStatus(dialog);
}

}  // namespace

void LaunchWorker(Dialog& dialog, std::int32_t gameId) {
  for (int replacements = 0;; ++replacements) {
    const Run run = RunPlugin(dialog, gameId);
    switch (run.end) {
      case RunEnd::NotLoaded:
        page::Msg(dialog, "FailedLoad");
        // After a replacement the game is still marked as launching: a new
        // plug-in that does not load must not leave it locked.
        if (GameEntry* entry = dialog.FindGame(gameId); replacements > 0 && entry != nullptr) {
          EndLaunch(dialog, *entry);
        }
        return;
      case RunEnd::Unfit:
        page::Msg(dialog, "FailedLoad");
        EndLaunch(dialog, *run.entry);
        return;
      case RunEnd::Returned:
        if (run.replacement.empty() || replacements == kMaxPluginReplacements) {
          EndLaunch(dialog, *run.entry);
          return;
        }
        ReplacePlugin(dialog, *run.entry, run.folder, run.replacement);
        break;
    }
  }
}

}  // namespace orvanta
