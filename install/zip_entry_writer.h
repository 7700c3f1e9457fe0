#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "install/split_volume_reader.h"
#include "install/zip_central_directory.h"

namespace orvanta {

// Writes the data of file entries: finds each entry's local header by disk and
// offset, copies or inflates its data in large blocks, and holds it to the sizes
// and the CRC-32 the central directory declares. Data that goes past a declared
// size stops there, so a lying archive cannot fill the disk.
class ZipEntryWriter {
 public:
  ZipEntryWriter(const std::filesystem::path& archive, std::uint32_t lastDisk);
  ~ZipEntryWriter();
  ZipEntryWriter(const ZipEntryWriter&) = delete;
  ZipEntryWriter& operator=(const ZipEntryWriter&) = delete;

  // Creates or replaces `target` with the entry's data. On failure (encrypted
  // entry, unknown method, missing volume, damaged data, size or CRC mismatch,
  // write error) the partly written file is removed.
  bool Write(const ZipEntry& entry, const std::filesystem::path& target);

 private:
  bool SeekToData(const ZipEntry& entry);
  bool CopyStored(const ZipEntry& entry, int fd, std::uint32_t& crc);
  bool Inflate(const ZipEntry& entry, int fd, std::uint32_t& crc);

  SplitVolumeReader reader_;
  std::vector<unsigned char> output_;
  z_stream stream_{};
  bool streamReady_ = false;
};

}  // namespace orvanta
