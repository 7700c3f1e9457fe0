#pragma once

#include <cstdint>
#include <string>

#include "install/split_volume_reader.h"

namespace orvanta {

// One central directory record, with the ZIP64 extra field already applied.
struct ZipEntry {
  std::string name;  // the stored bytes
  bool utf8Name = false;
  bool encrypted = false;
  bool directory = false;
  bool executable = false;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint32_t disk = 0;
  std::uint64_t localHeaderOffset = 0;
};

// Reads the central directory record at the reader's position and moves past it.
// False when there is no valid record there.
bool ReadCentralEntry(SplitVolumeReader& reader, ZipEntry& entry);

}  // namespace orvanta
