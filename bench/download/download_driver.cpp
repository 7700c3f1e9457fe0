// Downloads one file with DownLoad and prints the wall time of the whole call
// (size probe, five ranged transfers and the merge).
//
//   orvanta-bench-download URL TARGET

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "service/download.h"
#include "service/http.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URL TARGET\n", argv[0]);
    return 2;
  }
  try {
    orvanta::HttpGlobalInit();
    std::atomic<std::uint8_t> stop{0};
    orvanta::DownLoad download;
    const auto start = std::chrono::steady_clock::now();
    const bool done = download.Download(&stop, argv[1], argv[2], nullptr);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    std::printf("%s wall=%.3f s\n", done ? "ok" : "failed", wall.count());
    return done ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
