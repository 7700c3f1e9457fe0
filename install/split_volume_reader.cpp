/*
 * Reads split volumes through one fixed buffer and one open descriptor. For the current volume it
 * tracks the volume offset of the buffer's start, the bytes filled and the read position. Seek
 * reuses the buffer when the target lies in it, Next hands out buffered bytes, and Refill reads
 * more, moving to the next volume at its start when one ends.
 */
#include "install/split_volume_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace orvanta {

std::filesystem::path VolumePath(const std::filesystem::path& archive, std::uint32_t disk, std::uint32_t lastDisk) {
  if (disk == lastDisk) {
    return archive;
  }
  std::array<char, 16> ending{};
  // Disk k before the last gets ".z" and k + 1 in at least two digits: disk 0 gives ".z01", disk
  // 99 ".z100".
  std::snprintf(ending.data(), ending.size(), ".z%02u", static_cast<unsigned>(disk + 1U));
  std::filesystem::path volume = archive;
  volume.replace_extension(ending.data());
  return volume;
}

SplitVolumeReader::SplitVolumeReader(std::filesystem::path archive, std::uint32_t lastDisk, std::size_t bufferBytes)
    : archive_(std::move(archive)), lastDisk_(lastDisk), buffer_(bufferBytes) {}

SplitVolumeReader::~SplitVolumeReader() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool SplitVolumeReader::OpenVolume(std::uint32_t disk) {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  filled_ = 0;
  position_ = 0;
  bufferOffset_ = 0;
  if (disk > lastDisk_) {
    return false;
  }
  fd_ = open(VolumePath(archive_, disk, lastDisk_).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    return false;
  }
  disk_ = disk;
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool SplitVolumeReader::Seek(std::uint32_t disk, std::uint64_t offset) {
  // Entries mostly follow one another, so the target is often already buffered.
  if (fd_ >= 0 && disk == disk_ && offset >= bufferOffset_ && offset <= bufferOffset_ + filled_) {
    position_ = static_cast<std::size_t>(offset - bufferOffset_);
    return true;
  }
  if ((fd_ < 0 || disk != disk_) && !OpenVolume(disk)) {
    return false;
  }
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return false;
  }
  bufferOffset_ = offset;
  filled_ = 0;
  position_ = 0;
  return true;
}

bool SplitVolumeReader::Refill() {
  if (fd_ < 0) {
    return false;
  }
  // Advancing by the bytes just consumed keeps bufferOffset_ equal to the descriptor's position in
  // the volume.
  bufferOffset_ += filled_;
  filled_ = 0;
  position_ = 0;
  for (;;) {
    const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      filled_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // A zero read at a volume's end opens the next volume at offset 0 and reads again; at the last
    // volume or on a read error the refill fails.
    if (got < 0 || disk_ >= lastDisk_ || !OpenVolume(disk_ + 1U)) {
      return false;
    }
  }
}

std::span<const unsigned char> SplitVolumeReader::Next(std::size_t limit) {
  if (position_ == filled_ && !Refill()) {
    return {};
  }
  const std::size_t count = std::min(limit, filled_ - position_);
  const std::span<const unsigned char> bytes(buffer_.data() + position_, count);
  position_ += count;
  return bytes;
}

bool SplitVolumeReader::Read(std::span<unsigned char> out) {
  while (!out.empty()) {
    const std::span<const unsigned char> bytes = Next(out.size());
    if (bytes.empty()) {
      return false;
    }
    std::copy(bytes.begin(), bytes.end(), out.begin());
    out = out.subspan(bytes.size());
  }
  return true;
}

bool SplitVolumeReader::Skip(std::uint64_t count) {
  while (count > 0) {
    const std::span<const unsigned char> bytes =
        Next(static_cast<std::size_t>(std::min<std::uint64_t>(count, SIZE_MAX)));
    if (bytes.empty()) {
      return false;
    }
    count -= bytes.size();
  }
  return true;
}

}  // namespace orvanta
