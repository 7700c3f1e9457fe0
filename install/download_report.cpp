/*
 * Turns a volume download's byte counts into the game entry's progress at most once per 1000
 * ticks. A pass with a positive DownStatus sets StopByte and clears the rate counters instead.
 * Otherwise MeasureDownload supplies the stored values and the DownloadMsg arguments, and the page
 * is asked to redraw the game's status.
 */
#include "install/download_report.h"

#include "install/download_progress.h"
#include "install/progress_text.h"
#include "library/page_calls.h"
#include "platform/tick_count.h"

namespace orvanta {

void ReportDownloadProgress(Dialog& dialog, GameEntry& entry, std::int32_t volumeId, std::int32_t volumeCount,
                            std::uint64_t received, std::uint64_t total) {
  const std::uint64_t now = TickCount();
  if (now - entry.LastTick <= 1000) {
    return;
  }
  entry.LastTick = now;
  if (entry.DownStatus > 0) {
    entry.StopByte = 1;
    entry.IntervalBytes = 0;
    entry.LastBytes = 0;
    entry.LastTick = 0;
    return;
  }
  // entry.LastBytes holds the received count of the previous gated pass, so 3000 then 5000 gives
  // IntervalBytes 2000.
  const DownloadProgress progress = MeasureDownload({volumeId, volumeCount, received, total, entry.LastBytes});
  entry.IntervalBytes = progress.intervalBytes;
  entry.LastBytes = progress.lastBytes;
  entry.DownloadPross = progress.value;
  // A language text that does not fit its arguments leaves the old text shown.
  if (const auto format = page::GetLanguageByKey(dialog, "DownloadMsg")) {
    if (auto text = FillPlaceholders(*format, progress.textArgs)) {
      entry.DownloadMsg.Set(std::move(*text));
    }
  }
  page::RefreshGameStatus(dialog);
}

}  // namespace orvanta
