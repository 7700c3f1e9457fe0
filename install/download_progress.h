#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {

// One progress report of a volume download that passed the one-second gate.
struct DownloadSample {
  std::int32_t volumeId = 0;     // the "id" of the volume record being downloaded
  std::int32_t volumeCount = 0;  // the number of volume records of the game
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  std::uint64_t lastBytes = 0;  // received at the previous pass of the gate
};

// What the report turns into: the game's new progress value, IntervalBytes and
// LastBytes, and the eight arguments of the "DownloadMsg" text.
struct DownloadProgress {
  int value = 0;  // 0 to 200
  std::uint64_t intervalBytes = 0;
  std::uint64_t lastBytes = 0;
  std::uint64_t remainingSeconds = 0;
  std::vector<std::string> textArgs;
};

DownloadProgress MeasureDownload(const DownloadSample& sample);

}  // namespace orvanta
