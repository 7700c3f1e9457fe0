#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace orvanta {

// The file of volume `disk` (0-based) of a split archive whose last volume is
// `archive` (the ".zip" file, disk `lastDisk`). The other volumes are named like
// it with the endings .z01, .z02, ... and .z100 on with all their digits.
std::filesystem::path VolumePath(const std::filesystem::path& archive, std::uint32_t disk, std::uint32_t lastDisk);

// Reads the volumes of a split archive as one run of bytes addressed by disk and
// offset: a read that reaches the end of a volume goes on at the start of the
// next one. One volume is open at a time and the buffer has a fixed size.
class SplitVolumeReader {
 public:
  SplitVolumeReader(std::filesystem::path archive, std::uint32_t lastDisk, std::size_t bufferBytes);
  ~SplitVolumeReader();
  SplitVolumeReader(const SplitVolumeReader&) = delete;
  SplitVolumeReader& operator=(const SplitVolumeReader&) = delete;

  // False when the volume is missing or cannot be read.
  bool Seek(std::uint32_t disk, std::uint64_t offset);

  // The next bytes, at most `limit` of them, straight from the buffer. Empty when
  // the last volume ends or a volume cannot be read.
  std::span<const unsigned char> Next(std::size_t limit);

  // Fills `out` completely; false when the volumes end first or a read fails.
  bool Read(std::span<unsigned char> out);
  bool Skip(std::uint64_t count);

 private:
  bool OpenVolume(std::uint32_t disk);
  bool Refill();

  std::filesystem::path archive_;
  std::uint32_t lastDisk_;
  std::vector<unsigned char> buffer_;
  int fd_ = -1;
  std::uint32_t disk_ = 0;
  std::uint64_t bufferOffset_ = 0;  // offset in the volume of buffer_[0]
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
};

}  // namespace orvanta
