/*
 * Wraps a DynamicLibrary for a game's updater plug-in. It builds the plug-in's path from the
 * folder, loads it, and looks up its two exports by name, casting them to the declared function
 * types.
 */
#include "launch/updater_plugin.h"

namespace orvanta {

std::string UpdaterPlugin::PathIn(const std::string& folder) {
  // The file name macro must be a string literal, since it joins the "/" by adjacent literal
  // concatenation.
  return folder + "/" ORVANTA_UPDATE_GAME_FILE;
}

bool UpdaterPlugin::Load(const std::string& folder) {
  return library_.Load(PathIn(folder));
}

std::optional<std::int32_t> UpdaterPlugin::GameId(const std::string& folder) const {
  // A missing export gives no value; otherwise the export is called with the folder text.
  auto* getGameId = reinterpret_cast<OrvantaGetGameIdFunction>(library_.Symbol(ORVANTA_GET_GAME_ID_EXPORT));
  if (getGameId == nullptr) {
    return std::nullopt;
  }
  return getGameId(folder.c_str());
}

OrvantaStartFunction UpdaterPlugin::StartFunction() const {
  return reinterpret_cast<OrvantaStartFunction>(library_.Symbol(ORVANTA_START_EXPORT));
}

}  // namespace orvanta
