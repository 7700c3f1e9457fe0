#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orvanta {

// How many times HttpGet and HttpPost try before giving up with an empty answer.
// With the 3-second connect limit and the pause between attempts, an unreachable
// server keeps a caller waiting about 10 seconds at most.
inline constexpr int kHttpAttempts = 3;

// The largest answer HttpGet and HttpPost accept, counted after decompression, so
// a hostile server cannot exhaust memory. A longer answer fails the attempt.
inline constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

// Performs libcurl's one-time global set-up. Safe to call any number of times
// from any thread; the program entry calls it before it starts threads, and every
// operation here calls it before it makes a handle.
void HttpGlobalInit();

// GET of `url`; the complete body, with any HTTP status, ends up in `answer`.
// False, with `answer` empty, once every attempt failed.
bool HttpGet(const std::string& url, std::string& answer);

// POST of the form text `body` (name=value pairs joined by "&", see FormText) to
// `url`; returns like HttpGet.
bool HttpPost(const std::string& url, const std::string& body, std::string& answer);

// The length the server reports for `url` in answer to a HEAD request, or 0 when
// the request fails or the server reports no length. One attempt only.
std::uint64_t GetRemoteFileSize(const std::string& url);

// What FileSinkWrite needs for one ranged transfer into a file.
struct FileSink {
  std::FILE* file;                            // opened for writing raw bytes
  std::atomic<std::uint64_t>* received;       // bytes delivered in this attempt
  const std::atomic<std::uint8_t>* stopByte;  // nonzero: abort the transfer
};

// libcurl write callback for file transfers; `record` is a FileSink. Writes and
// counts the block, then returns 0 (libcurl aborts the transfer) when the stop
// byte is set or the block could not be written, else the block's length.
std::size_t FileSinkWrite(char* data, std::size_t size, std::size_t count, void* record);

}  // namespace orvanta
