#include "install/download_progress.h"

#include <algorithm>

#include "install/progress_text.h"

namespace orvanta {

DownloadProgress MeasureDownload(const DownloadSample& sample) {
  constexpr std::uint64_t kFullProgress = 200;
  DownloadProgress progress;
  // A restarted segment can make received fall below the previous pass.
  progress.intervalBytes = sample.received >= sample.lastBytes ? sample.received - sample.lastBytes : 0;
  progress.lastBytes = sample.received;
  const std::uint64_t received = std::min(sample.received, sample.total);
  progress.value = sample.total == 0 ? 0 : static_cast<int>(received * kFullProgress / sample.total);
  progress.remainingSeconds = (sample.total - received) / (progress.intervalBytes + 1);

  // 64-bit so that an id outside the list follows the formulas without overflow.
  const std::int64_t fileNumber = static_cast<std::int64_t>(sample.volumeId) + 1;
  const std::int64_t count = sample.volumeCount;
  progress.textArgs = {
      std::to_string(fileNumber),
      std::to_string(count),
      std::to_string(count == 0 ? 0 : fileNumber * 100 / count),
      std::to_string(count - fileNumber),
      FormatSize(sample.received),
      FormatSize(sample.total),
      FormatSize(progress.intervalBytes),
      std::to_string(progress.remainingSeconds),
  };
  return progress;
}

}  // namespace orvanta
