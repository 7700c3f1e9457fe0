/*
 * Reads one central directory record at the reader's position: the fixed header, then the name,
 * the extra field and the comment, leaving the reader at the next record. Header fields fill the
 * reused entry, and the Unix mode and DOS attribute set the executable and directory flags.
 * ApplyZip64Extra then replaces saturated size, offset and disk values from the ZIP64 block.
 */
#include "install/zip_central_directory.h"

#include <array>
#include <vector>

#include "install/zip_format.h"

namespace orvanta {
namespace {

constexpr std::uint32_t kNotInField32 = 0xFFFFFFFF;
constexpr std::uint16_t kNotInField16 = 0xFFFF;
constexpr std::uint32_t kDosDirectoryAttribute = 0x10;
constexpr std::uint32_t kUnixTypeBits = 0170000;
constexpr std::uint32_t kUnixRegularFile = 0100000;
constexpr std::uint32_t kUnixExecutableBits = 0111;

// The ZIP64 extra field holds, in this order, only the values whose fixed
// fields are saturated.
bool ApplyZip64Extra(const std::vector<unsigned char>& extra, std::uint32_t size32, std::uint32_t compressed32,
                     std::uint32_t offset32, std::uint16_t disk16, ZipEntry& entry) {
  std::size_t at = 0;
  // Each block is a 2-byte id and a 2-byte length followed by its data; a length running past the
  // field fails the record.
  while (at + 4 <= extra.size()) {
    const std::uint16_t id = zip::Le16(&extra[at]);
    const std::uint16_t length = zip::Le16(&extra[at + 2]);
    at += 4;
    if (at + length > extra.size()) {
      return false;
    }
    if (id == zip::kZip64ExtraId) {
      const unsigned char* field = &extra[at];
      std::size_t left = length;
      auto take64 = [&](std::uint64_t& value) {
        if (left < 8) {
          return false;
        }
        value = zip::Le64(field);
        field += 8;
        left -= 8;
        return true;
      };
      // Saturated values are taken in this fixed order: with only size and offset saturated, the
      // first 8 bytes give the size and the next 8 the offset.
      if ((size32 == kNotInField32 && !take64(entry.size)) ||
          (compressed32 == kNotInField32 && !take64(entry.compressedSize)) ||
          (offset32 == kNotInField32 && !take64(entry.localHeaderOffset))) {
        return false;
      }
      if (disk16 == kNotInField16) {
        if (left < 4) {
          return false;
        }
        entry.disk = zip::Le32(field);
      }
      return true;
    }
    at += length;
  }
  // With no ZIP64 block, any saturated 32-bit size or offset fails the record.
  return size32 != kNotInField32 && compressed32 != kNotInField32 && offset32 != kNotInField32;
}

}  // namespace

bool ReadCentralEntry(SplitVolumeReader& reader, ZipEntry& entry) {
  std::array<unsigned char, zip::kCentralHeaderBytes> header{};
  if (!reader.Read(header) || zip::Le32(header.data()) != zip::kCentralHeaderSignature) {
    return false;
  }
  const std::uint16_t madeBy = zip::Le16(&header[4]);
  const std::uint16_t flags = zip::Le16(&header[8]);
  const std::uint32_t compressed32 = zip::Le32(&header[20]);
  const std::uint32_t size32 = zip::Le32(&header[24]);
  const std::uint16_t nameLength = zip::Le16(&header[28]);
  const std::uint16_t extraLength = zip::Le16(&header[30]);
  const std::uint16_t commentLength = zip::Le16(&header[32]);
  const std::uint16_t disk16 = zip::Le16(&header[34]);
  const std::uint32_t attributes = zip::Le32(&header[38]);
  const std::uint32_t offset32 = zip::Le32(&header[42]);

  // The entry is reused across records, so resizing the name also drops the previous record's
  // name.
  entry.name.resize(nameLength);
  std::vector<unsigned char> extra(extraLength);
  if (!reader.Read({reinterpret_cast<unsigned char*>(entry.name.data()), entry.name.size()}) || !reader.Read(extra) ||
      !reader.Skip(commentLength)) {
    return false;
  }
  entry.utf8Name = (flags & zip::kFlagUtf8Name) != 0;
  entry.encrypted = (flags & (zip::kFlagEncrypted | zip::kFlagStrongEncryption)) != 0;
  entry.method = zip::Le16(&header[10]);
  entry.crc = zip::Le32(&header[16]);
  entry.compressedSize = compressed32;
  entry.size = size32;
  entry.disk = disk16;
  entry.localHeaderOffset = offset32;
  // The host system is the high byte of "version made by"; a Unix mode sits in the high 16 bits of
  // the external attributes.
  const bool unixHost = (madeBy >> 8U) == zip::kHostUnix;
  const std::uint32_t unixMode = attributes >> 16U;
  const std::uint32_t unixType = unixMode & kUnixTypeBits;
  // A Unix-made entry whose type bits are unset or a regular file, with any execute bit set,
  // counts as executable: mode 0100755 qualifies, a symbolic link 0120777 does not.
  entry.executable =
      unixHost && (unixType == 0 || unixType == kUnixRegularFile) && (unixMode & kUnixExecutableBits) != 0;
  // Either a trailing slash of either kind or the DOS directory attribute is enough to mark a
  // directory.
  entry.directory = (!entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\')) ||
                    (attributes & kDosDirectoryAttribute) != 0;
  return ApplyZip64Extra(extra, size32, compressed32, offset32, disk16, entry);
}

}  // namespace orvanta
