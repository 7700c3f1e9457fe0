// Prints the MD5 text of a file and the seconds it took, for comparison with md5sum.
//   orvanta_md5_bench <file>
#include <chrono>
#include <cstdio>

#include "service/md5.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string digest = orvanta::Md5HexOfFile(argv[1]);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%s  %.3f s\n", digest.c_str(), took.count());
  return digest.empty() ? 1 : 0;
}
