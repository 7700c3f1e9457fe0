#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace orvanta {

// Called on the progress worker about every 200 ms with the bytes received so far
// (never more than the total) and the file's size.
using ProgressCallback = std::function<void(std::uint64_t received, std::uint64_t total)>;

inline constexpr int kSegmentCount = 5;

// Fetches one remote file over five concurrent ranged connections into the
// segment files SegmentPath(target, 0..4), then joins them into the target.
// One object serves one download at a time; keep it alive until Download returns.
//
//   std::atomic<std::uint8_t> stop{0};
//   DownLoad download;
//   const bool ok = download.Download(&stop, url, target, [](std::uint64_t got, std::uint64_t total) { ... });
class DownLoad {
 public:
  // Blocks until the download has ended. The caller clears `*stopByte` before the
  // call and may set it nonzero at any time to abort; once the transfers are over
  // Download sets it to 1 (unless the size probe failed, which leaves it alone).
  // True only when every segment arrived whole and the target was written; on
  // failure the segment files stay on disk. Every call starts from byte zero.
  bool Download(std::atomic<std::uint8_t>* stopByte, const std::string& url, const std::filesystem::path& target,
                ProgressCallback callback);

 private:
  // How one transfer of a segment ended; NoFile ends the segment at once.
  enum class Attempt { Done, Failed, NoFile };

  bool ProbeSize(const std::string& url);
  bool DownloadSegment(const std::string& url, std::uint64_t first, std::uint64_t last,
                       const std::filesystem::path& target, int k);
  Attempt TrySegmentOnce(const std::string& url, std::uint64_t first, std::uint64_t last,
                         const std::filesystem::path& path, int k, char* fileBuffer);
  void ReportProgress(const ProgressCallback& callback);

  std::uint64_t totalSize_ = 0;
  std::array<std::atomic<std::uint64_t>, kSegmentCount> segmentBytes_{};
  std::mutex openLock_;
  std::atomic<std::uint8_t>* stopFlag_ = nullptr;
  // Wakes the progress worker once the segment workers have ended.
  std::mutex progressLock_;
  std::condition_variable progressWake_;
  bool transfersOver_ = false;
};

}  // namespace orvanta
