#pragma once

#include <orvanta/update_game.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dynamic_library.h"

namespace orvanta {

// A game's updater plug-in, "UpdateGame.so" in the game folder, loaded for one
// use: identifying the game, or one Start call.
class UpdaterPlugin {
 public:
  // The plug-in's path: the folder (system code page) followed by
  // "/UpdateGame.so".
  [[nodiscard]] static std::string PathIn(const std::string& folder);

  bool Load(const std::string& folder);
  // GetGameID(folder); nothing when the plug-in lacks that export.
  [[nodiscard]] std::optional<std::int32_t> GameId(const std::string& folder) const;
  // The Start export, or nullptr.
  [[nodiscard]] OrvantaStartFunction StartFunction() const;
  void Unload() { library_.Unload(); }

 private:
  DynamicLibrary library_;
};

}  // namespace orvanta
