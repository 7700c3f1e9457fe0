/*
 * Builds ZIP archives in memory, byte by byte in little-endian order, so tests can give entries
 * names, CRCs, sizes, methods or ZIP64 layouts that a normal zip tool would not write. MakeZip
 * writes each entry's local header and data into the archive while it gathers the matching central
 * directory records in a separate buffer. It then appends that directory and the end records.
 * Every offset is the archive's length at the moment of writing. SnapshotTree records a directory
 * tree as path-to-content pairs, so tests can compare whole trees.
 */
#include "zip_fixture.h"

#include <zlib.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace orvanta::test {
namespace {

// Writes the low two bytes, low byte first. Higher bits are dropped, so 0x12345 is written as 0x45
// 0x23.
void Put16(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 2; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
  }
}

void Put32(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
  }
}

void Put64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
  }
}

// A negative window size (-15) makes zlib write raw deflate data with no zlib header or trailer,
// which is what ZIP method 8 holds.
std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound gives the worst-case output size, so a single Z_FINISH call has room to finish
  // the stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  // The output is cut to what was written, and the stream is freed before the status check, so a
  // failure does not leak it.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) {
    throw std::runtime_error("deflate");
  }
  return out;
}

}  // namespace

std::string MakeZip(const std::vector<FixtureEntry>& entries) {
  std::string archive;
  std::string directory;
  for (const FixtureEntry& entry : entries) {
    // Only the stored bytes are compressed. The CRC and the default size below always describe the
    // uncompressed data.
    const std::string stored = entry.deflate ? RawDeflate(entry.data) : entry.data;
    const std::uint32_t crc = entry.crc.value_or(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()))));
    const std::uint64_t size = entry.declaredSize.value_or(entry.data.size());
    const std::uint64_t compressed = entry.declaredCompressedSize.value_or(stored.size());
    // Method 8 is deflate and 0 is stored. An override can name a method that does not match the
    // stored bytes.
    const std::uint16_t method = entry.method.value_or(entry.deflate ? 8 : 0);
    // The local header starts at the archive's current length, and the central record must point
    // back to it.
    const std::uint64_t offset = archive.size();
    // All ones in a 32-bit size or offset field tells readers to take the real value from the
    // ZIP64 extra field.
    const std::uint64_t saturated = 0xFFFFFFFF;

    std::string localExtra;
    std::string centralExtra;
    // ZIP64 extra field: header id 1, then the data length. The local copy holds the uncompressed
    // and compressed sizes (16 bytes); the central copy adds the header offset (24 bytes).
    if (entry.zip64Extra) {
      Put16(localExtra, 1);
      Put16(localExtra, 16);
      Put64(localExtra, size);
      Put64(localExtra, compressed);
      Put16(centralExtra, 1);
      Put16(centralExtra, 24);
      Put64(centralExtra, size);
      Put64(centralExtra, compressed);
      Put64(centralExtra, offset);
    }

    // Local file header signature. The version needed is 45 when ZIP64 fields are used, otherwise
    // 20.
    Put32(archive, 0x04034b50);
    Put16(archive, entry.zip64Extra ? 45 : 20);
    Put16(archive, entry.flags);
    Put16(archive, method);
    Put32(archive, 0);  // time and date
    Put32(archive, crc);
    Put32(archive, entry.zip64Extra ? saturated : compressed);
    Put32(archive, entry.zip64Extra ? saturated : size);
    // The name and extra lengths go into 16-bit fields, so only their low bits are kept.
    Put16(archive, entry.name.size());
    Put16(archive, localExtra.size());
    archive += entry.name;
    archive += localExtra;
    archive += stored;

    Put32(directory, 0x02014b50);
    // Version made by: a high byte of 3 marks Unix and 30 is spec version 3.0, which tells readers
    // to read the mode from the external attributes.
    Put16(directory, entry.unixMode != 0 ? (3U << 8U) | 30U : 20U);
    Put16(directory, entry.zip64Extra ? 45 : 20);
    Put16(directory, entry.flags);
    Put16(directory, method);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, entry.zip64Extra ? saturated : compressed);
    Put32(directory, entry.zip64Extra ? saturated : size);
    Put16(directory, entry.name.size());
    Put16(directory, centralExtra.size());
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    // The Unix mode sits in the upper 16 bits of the external attributes.
    Put32(directory, static_cast<std::uint64_t>(entry.unixMode) << 16U);
    Put32(directory, entry.zip64Extra ? saturated : offset);
    directory += entry.name;
    directory += centralExtra;
  }
  // The central directory begins right after the last entry's data.
  const std::uint64_t directoryOffset = archive.size();
  archive += directory;
  // More entries than the end record's 16-bit fields hold: the true count goes
  // into a ZIP64 end record and its locator, the 16-bit fields are saturated.
  const bool zip64End = entries.size() > 0xFFFF;
  if (zip64End) {
    const std::uint64_t recordOffset = archive.size();
    // ZIP64 end record. 44 is its length after the size field; then come versions, disk numbers,
    // the two entry counts, and the directory size and offset. The locator that follows points
    // back to this record and names one disk.
    Put32(archive, 0x06064b50);
    Put64(archive, 44);
    Put16(archive, 45);
    Put16(archive, 45);
    Put32(archive, 0);
    Put32(archive, 0);
    Put64(archive, entries.size());
    Put64(archive, entries.size());
    Put64(archive, directory.size());
    Put64(archive, directoryOffset);
    Put32(archive, 0x07064b50);
    Put32(archive, 0);
    Put64(archive, recordOffset);
    Put32(archive, 1);
  }
  // 0xFFFF in the classic count fields sends readers to the ZIP64 record.
  const std::uint64_t count16 = zip64End ? 0xFFFF : entries.size();
  // Classic end record: disk numbers 0, entry counts, directory size and offset, and an empty
  // comment.
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, count16);
  Put16(archive, count16);
  Put32(archive, directory.size());
  Put32(archive, directoryOffset);
  Put16(archive, 0);
  return archive;
}

std::map<std::string, std::string> SnapshotTree(const std::filesystem::path& root,
                                                const std::filesystem::path& leaveOut) {
  std::map<std::string, std::string> tree;
  for (auto item = std::filesystem::recursive_directory_iterator(root);
       item != std::filesystem::recursive_directory_iterator(); ++item) {
    // The match is on the whole path, so leaveOut must be written the way the iterator builds
    // paths under root. An empty default never matches. disable_recursion_pending keeps everything
    // below it out as well.
    if (item->path() == leaveOut) {
      item.disable_recursion_pending();
      continue;
    }
    const std::string relative = item->path().lexically_relative(root).string();
    // Symlinks are tested first, because is_directory follows a link, and a link to a folder would
    // otherwise be recorded as "<folder>".
    if (item->is_symlink()) {
      tree[relative] = "<link>";
    } else if (item->is_directory()) {
      tree[relative] = "<folder>";
    } else {
      tree[relative] = ReadFile(item->path());
    }
  }
  return tree;
}

}  // namespace orvanta::test
