#pragma once

#include <orvanta/update_game.h>

#include <cstdint>
#include <memory>
#include <string>

#include "library/dialog.h"

namespace orvanta {

// The four callbacks handed to one Start call of a game's plug-in. They may be
// called from any thread while Start runs: onMessage shows the text in a
// message box, onStatusText and onProgress store the value in the game's entry
// and refresh the page, and onReplace records the replacement asked for.
//
// The plug-in holds only plain context values, never a pointer to this object:
// each names an open set of callbacks in a registry, so a call made after Close
// (by a plug-in thread that outlived Start) finds nothing and is ignored.
class StartCallbacks {
 public:
  StartCallbacks(Dialog& dialog, GameEntry& entry);
  ~StartCallbacks();
  StartCallbacks(const StartCallbacks&) = delete;
  StartCallbacks& operator=(const StartCallbacks&) = delete;

  [[nodiscard]] OrvantaTextCallback OnMessage() const;
  [[nodiscard]] OrvantaTextCallback OnStatusText() const;
  [[nodiscard]] OrvantaProgressCallback OnProgress() const;
  [[nodiscard]] OrvantaTextCallback OnReplace() const;

  // Ends the callbacks: later calls are ignored. Returns once no call is in
  // progress any more, so the plug-in may be unloaded after it.
  void Close();

  // The replacement file the plug-in asked for last (system code page); empty
  // when it asked for none or withdrew its request with an empty path.
  [[nodiscard]] std::string Replacement() const;

  struct State;

 private:
  void* context_;
  std::shared_ptr<State> state_;
};

}  // namespace orvanta
