#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace orvanta {

// Where a (split) ZIP archive keeps its central directory, taken from the end
// record of its last volume and, when present, the ZIP64 end record. The entry
// count is 64-bit: an archive of more than 65,535 entries keeps its true count
// in the ZIP64 record only.
struct ZipEndRecord {
  std::uint32_t lastDisk = 0;  // the disk number of the ".zip" volume
  std::uint32_t directoryDisk = 0;
  std::uint64_t directoryOffset = 0;  // within directoryDisk
  std::uint64_t entryCount = 0;
};

// Reads the end records of the archive whose last volume is `archive`. No value
// when the file is missing or is not a ZIP archive.
std::optional<ZipEndRecord> ReadZipEndRecord(const std::filesystem::path& archive);

}  // namespace orvanta
