#include "service/download.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "service/curl_handle.h"
#include "service/http.h"
#include "service/range_reply.h"
#include "service/segment_files.h"

namespace orvanta {
namespace {

constexpr int kSizeProbes = 3;
constexpr auto kProbePause = std::chrono::milliseconds(500);
constexpr int kSegmentAttempts = 3;
constexpr auto kSegmentPause = std::chrono::milliseconds(200);
constexpr auto kProgressInterval = std::chrono::milliseconds(200);
constexpr long kConnectTimeoutSeconds = 3;
constexpr const char* kUserAgent = "libcurl-agent/1.0";

// Each segment file writes through a buffer of this size, so a large volume
// reaches the disk in large sequential writes.
constexpr std::size_t kSegmentFileBufferBytes = std::size_t{1} << 20U;

// libcurl's largest receive buffer: far fewer reads and write callbacks per
// volume than its 16 KiB default.
constexpr long kReceiveBufferBytes = 512L * 1024L;

// A server that sends nothing for this long ends the attempt, so a stalled
// connection cannot hold a segment, and with it the install job, forever.
constexpr long kStallSeconds = 30;

// Called by libcurl about once a second even while no data arrives, so a stop
// request also ends a transfer whose server has gone quiet.
int StopWhenAsked(void* stopByte, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<std::uint8_t>*>(stopByte)->load() != 0 ? 1 : 0;
}

}  // namespace

bool DownLoad::Download(std::atomic<std::uint8_t>* stopByte, const std::string& url,
                        const std::filesystem::path& target, ProgressCallback callback) {
  stopFlag_ = stopByte;
  HttpGlobalInit();
  if (!ProbeSize(url)) {
    return false;
  }

  // The split needs a byte for each of the five ranges; a shorter file is one range.
  const int segmentCount = totalSize_ < kSegmentCount ? 1 : kSegmentCount;
  const std::uint64_t segmentLength = totalSize_ / static_cast<std::uint64_t>(segmentCount);
  for (auto& counter : segmentBytes_) {
    counter = 0;
  }
  transfersOver_ = false;

  std::array<bool, kSegmentCount> results{};
  std::array<std::thread, kSegmentCount> segments;
  std::thread progress;
  try {
    for (int k = 0; k < segmentCount; ++k) {
      const std::uint64_t first = static_cast<std::uint64_t>(k) * segmentLength;
      const std::uint64_t end = k == segmentCount - 1 ? totalSize_ : first + segmentLength;
      segments[static_cast<std::size_t>(k)] = std::thread([this, &results, &url, &target, first, end, k] {
        try {
          results[static_cast<std::size_t>(k)] = DownloadSegment(url, first, end - 1, target, k);
        } catch (...) {
          results[static_cast<std::size_t>(k)] = false;
        }
      });
    }
    progress = std::thread([this, &callback] {
      try {
        ReportProgress(callback);
      } catch (...) {
        // A throwing callback ends the reports, not the download.
      }
    });
  } catch (const std::system_error&) {
    // Out of threads: cut the transfers already started; the download fails.
    stopFlag_->store(1);
  }

  for (auto& segment : segments) {
    if (segment.joinable()) {
      segment.join();
    }
  }
  stopFlag_->store(1);
  {
    const std::lock_guard lock(progressLock_);
    transfersOver_ = true;
  }
  progressWake_.notify_all();
  if (progress.joinable()) {
    progress.join();
  }

  const bool allDone = std::all_of(results.begin(), results.begin() + segmentCount, [](bool done) { return done; });
  return allDone && MergeSegments(target, segmentCount);
}

bool DownLoad::ProbeSize(const std::string& url) {
  for (int probe = 0; probe < kSizeProbes; ++probe) {
    totalSize_ = GetRemoteFileSize(url);
    if (totalSize_ != 0) {
      return true;
    }
    std::this_thread::sleep_for(kProbePause);
  }
  return false;
}

bool DownLoad::DownloadSegment(const std::string& url, std::uint64_t first, std::uint64_t last,
                               const std::filesystem::path& target, int k) {
  const std::filesystem::path path = SegmentPath(target, k);
  const auto fileBuffer = std::make_unique<char[]>(kSegmentFileBufferBytes);
  for (int failures = 0; failures < kSegmentAttempts; ++failures) {
    const Attempt attempt = TrySegmentOnce(url, first, last, path, k, fileBuffer.get());
    if (attempt != Attempt::Failed) {
      return attempt == Attempt::Done;
    }
    segmentBytes_[static_cast<std::size_t>(k)] = 0;
    std::this_thread::sleep_for(kSegmentPause);
  }
  return false;
}

// One transfer of the range into a freshly truncated segment file. It counts as
// done only when the answer carried exactly the requested bytes and they all
// reached the file.
DownLoad::Attempt DownLoad::TrySegmentOnce(const std::string& url, std::uint64_t first, std::uint64_t last,
                                           const std::filesystem::path& path, int k, char* fileBuffer) {
  const CurlHandle handle(curl_easy_init());
  if (!handle) {
    return Attempt::Failed;
  }
  std::FILE* file = nullptr;
  {
    const std::lock_guard lock(openLock_);
    file = std::fopen(path.c_str(), "wb");
  }
  if (file == nullptr) {
    return Attempt::NoFile;
  }
  std::setvbuf(file, fileBuffer, _IOFBF, kSegmentFileBufferBytes);

  std::atomic<std::uint64_t>& received = segmentBytes_[static_cast<std::size_t>(k)];
  received = 0;
  FileSink sink{file, &received, stopFlag_};
  RangeReply reply(first, last, totalSize_);
  const std::string range = std::to_string(first) + "-" + std::to_string(last);

  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, FileSinkWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, RangeReplyHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenAsked);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, stopFlag_);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  const bool transferred = curl_easy_perform(curl) == CURLE_OK;
  const bool written = std::fclose(file) == 0;
  const bool whole = reply.Accepted() && received.load() == last - first + 1;
  return transferred && written && whole ? Attempt::Done : Attempt::Failed;
}

void DownLoad::ReportProgress(const ProgressCallback& callback) {
  if (stopFlag_->load() != 0) {
    return;
  }
  do {
    // The end of the transfers cuts the wait short, so the download does not
    // idle for up to one interval after its last byte.
    {
      std::unique_lock lock(progressLock_);
      progressWake_.wait_for(lock, kProgressInterval, [this] { return transfersOver_; });
    }
    std::uint64_t received = 0;
    for (const auto& counter : segmentBytes_) {
      received += counter.load(std::memory_order_relaxed);
    }
    received = std::min(received, totalSize_);
    if (callback) {
      callback(received, totalSize_);
    }
  } while (stopFlag_->load() == 0);
}

}  // namespace orvanta
