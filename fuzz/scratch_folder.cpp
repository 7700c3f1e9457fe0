/*
 * Keeps one scratch folder per fuzzing process, named orvanta-fuzz-<pid> under the base that
 * ScratchBase picks. The folder is created on the first ScratchFolder call and removed when its
 * function-local static is destroyed at exit. FreshScratchFolder empties it before each input, so
 * no file of an earlier input remains, and WriteInputFile then fills it.
 */
#include "fuzz/scratch_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

namespace orvanta::fuzz {
namespace {

std::filesystem::path ScratchBase() {
  const char* chosen = std::getenv("ORVANTA_FUZZ_SCRATCH");  // NOLINT(concurrency-mt-unsafe)
  if (chosen != nullptr && *chosen != '\0') {
    return chosen;
  }
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

class Scratch {
 public:
  // The process id in the name keeps parallel fuzzing processes out of each other's files.
  Scratch() : folder_(ScratchBase() / ("orvanta-fuzz-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
  }
  ~Scratch() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of a destructor at exit.
    std::filesystem::remove_all(folder_, error);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  [[nodiscard]] const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace

const std::filesystem::path& ScratchFolder() {
  static const Scratch scratch;
  return scratch.Folder();
}

const std::filesystem::path& FreshScratchFolder() {
  const std::filesystem::path& folder = ScratchFolder();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::remove_all(entry.path());
  }
  return folder;
}

void WriteInputFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "cannot write " << file << "\n";
    std::abort();
  }
}

}  // namespace orvanta::fuzz
