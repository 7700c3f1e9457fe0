#pragma once

#include <string>

namespace orvanta {

// What the extraction needs from the game it installs: the per-entry text, the
// progress fields, the page refresh and the pause or stop request.
class ExtractionReporter {
 public:
  virtual ~ExtractionReporter() = default;

  // The "InstallMsg" text in UTF-8 with its two placeholders; asked once.
  virtual std::string EntryTextFormat() = 0;
  // Sets the game's DownloadMsg and DownloadPross (0 to 200).
  virtual void SetEntryProgress(std::string text, int value) = 0;
  // Calls RefreshGameStatus.
  virtual void Refresh() = 0;
  // True while a pause or stop is requested (DownStatus > 0).
  virtual bool StopRequested() = 0;
};

}  // namespace orvanta
