// Benchmark driver for ExtractArchive.
//   orvanta_extract_bench generate <folder> <megabytes> <files>
//       writes a deterministic tree of mixed files: sizes from a few bytes to tens
//       of megabytes, contents incompressible, text-like or runs of one byte
//   orvanta_extract_bench extract <archive.zip> <destination>
//       extracts with a reporter that does nothing and prints result and seconds
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "install/extract_archive.h"

namespace {

class SilentReporter : public orvanta::ExtractionReporter {
 public:
  std::string EntryTextFormat() override { return "Installing file:%d/%d"; }
  void SetEntryProgress(std::string text, int value) override {
    last_ = std::move(text);
    value_ = value;
  }
  void Refresh() override {}
  bool StopRequested() override { return false; }

 private:
  std::string last_;
  int value_ = 0;
};

std::string Contents(std::mt19937_64& random, std::size_t size) {
  static const std::vector<std::string> kWords = {"texture", "model", "level", "sound", "shader", "script",
                                                  "0.25",    "1024",  "true",  "false", "{",      "}"};
  std::string bytes;
  bytes.reserve(size);
  // Mostly incompressible, as the textures, sounds and packs of game clients are.
  const std::uint64_t kind = random() % 10;
  switch (kind < 6 ? 0 : kind < 9 ? 1 : 2) {
    case 0:
      while (bytes.size() < size) {
        const std::uint64_t word = random();
        for (int i = 0; i < 8 && bytes.size() < size; ++i) {
          bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFFU));
        }
      }
      break;
    case 1:
      while (bytes.size() < size) {
        bytes += kWords[random() % kWords.size()];
        bytes.push_back(random() % 8 == 0 ? '\n' : ' ');
      }
      bytes.resize(size);
      break;
    default:
      bytes.assign(size, static_cast<char>(random() % 256));
      break;
  }
  return bytes;
}

int Generate(const std::filesystem::path& folder, std::uint64_t megabytes, std::uint64_t files) {
  std::mt19937_64 random(20240601);
  const auto budget = static_cast<double>(megabytes << 20U);
  // A few large packs take 40% of the bytes, as in game clients; the other files
  // have log-uniform sizes and share the rest.
  constexpr std::uint64_t kPacks = 4;
  std::vector<double> sizes(files);
  double sum = 0;
  std::uniform_real_distribution<double> exponent(2.0, 24.0);
  for (std::uint64_t i = kPacks; i < files; ++i) {
    sizes[i] = std::exp2(exponent(random));
    sum += sizes[i];
  }
  for (std::uint64_t i = 0; i < files; ++i) {
    sizes[i] = i < kPacks ? budget * 0.4 / kPacks : sizes[i] / sum * budget * 0.6;
  }
  std::uint64_t written = 0;
  for (std::uint64_t i = 0; i < files; ++i) {
    const auto size = static_cast<std::size_t>(sizes[i]);
    const std::filesystem::path path = folder / ("pack" + std::to_string(i % 7)) / ("dir" + std::to_string(i % 53)) /
                                       ("file" + std::to_string(i) + ".dat");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string bytes = Contents(random, size);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    written += size;
  }
  std::printf("generated %llu files, %llu bytes\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(written));
  return 0;
}

int Extract(const std::filesystem::path& archive, const std::filesystem::path& destination) {
  SilentReporter reporter;
  const auto start = std::chrono::steady_clock::now();
  const int result = orvanta::ExtractArchive(archive, destination, reporter);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("result %d  %.3f s\n", result, took.count());
  return result == orvanta::kExtractDone ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "generate") {
    return Generate(args[1], std::stoull(args[2]), std::stoull(args[3]));
  }
  if (args.size() == 3 && args[0] == "extract") {
    return Extract(args[1], args[2]);
  }
  std::fprintf(stderr, "usage: %s generate <folder> <megabytes> <files> | extract <archive.zip> <destination>\n",
               argv[0]);
  return 2;
}
